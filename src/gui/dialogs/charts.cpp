#include "gui/dialogs/charts.h"

#include "config.h"
#include "gui/main_window.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPen>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace ludrano {

namespace {

// The canvas and its plot area, in pixels from the top left.
constexpr int kLarghezzaCanvas = 760;
constexpr int kAltezzaCanvas = 340;
constexpr int kSinistra = 55;
constexpr int kDestra = kLarghezzaCanvas - 20;
// The plot area starts low enough that the count over the tallest bar (centred 6 above it,
// 8 points bold) stays clear of the heading centred at y = 8.
constexpr int kAlto = 40;
constexpr int kBase = kAltezzaCanvas - 60;
constexpr int kLarghezzaArea = kDestra - kSinistra; // 685
constexpr int kAltezzaArea = kBase - kAlto;         // 240
// Above this many bars the labels are turned so that neighbours do not run into each other.
constexpr int kMaxEtichetteOrizzontali = 12;
// Pixels kept between two bars once the fixed layout would bring them closer.
constexpr int kSpazioMinimo = 2;
// Turned labels stand this far apart across, so that their lines of text stay apart.
constexpr double kGradiEtichette = 35;

const QColor kSfondo(0xF7, 0xFA, 0xFC);
const QColor kGriglia(0xCB, 0xD5, 0xE0);
const QColor kTestoAssi(0x4A, 0x55, 0x68);
const QColor kTestoScuro(0x1A, 0x36, 0x5D);
const QColor kGrigioAssi(0x71, 0x80, 0x96);
const QColor kVerdeMensile(0x48, 0xBB, 0x78);

// Division rounding towards minus infinity, for a positive divisor.
qint64 div_floor(qint64 a, qint64 b)
{
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

enum class Ancora { Centro, Est, Nord, NordEst };

class Disegno {
public:
    explicit Disegno(QGraphicsScene* scena) : m_scena(scena) {}

    void testo(GraficiDialog::Parte parte, const QString& t, QPointF punto, Ancora ancora, int pt, bool grassetto,
               const QColor& colore, qreal gradi_antiorari = 0)
    {
        QFont f(QStringLiteral("Arial"), pt);
        f.setBold(grassetto);
        auto* item = m_scena->addSimpleText(t, f);
        item->setBrush(colore);
        const QRectF r = item->boundingRect();
        const QPointF scarto = [&] {
            switch (ancora) {
            case Ancora::Centro: return QPointF(-r.width() / 2, -r.height() / 2);
            case Ancora::Est: return QPointF(-r.width(), -r.height() / 2);
            case Ancora::Nord: return QPointF(-r.width() / 2, 0);
            case Ancora::NordEst: return QPointF(-r.width(), 0);
            }
            return QPointF();
        }();
        // The anchor sits at the point; a turned text turns about it (y grows downwards).
        item->setTransform(QTransform().rotate(-gradi_antiorari).translate(scarto.x(), scarto.y()));
        item->setPos(punto);
        segna(item, parte);
    }

    void linea(GraficiDialog::Parte parte, QLineF l, const QPen& penna) { segna(m_scena->addLine(l, penna), parte); }

    void rettangolo(QRectF r, const QColor& colore, const QString& suggerimento)
    {
        auto* item = m_scena->addRect(r, Qt::NoPen, colore);
        item->setToolTip(suggerimento);
        segna(item, GraficiDialog::Parte::Barra);
    }

private:
    static void segna(QGraphicsItem* item, GraficiDialog::Parte parte)
    {
        item->setData(GraficiDialog::kChiaveParte, static_cast<int>(parte));
    }

    QGraphicsScene* m_scena;
};

} // namespace

MisureBarre misure_barre(int n)
{
    // The fixed layout while it leaves 2 pixels between bars.
    const int larghezza = std::max(8, std::min(60, kLarghezzaArea / n - 4));
    const int spazio = static_cast<int>(div_floor(kLarghezzaArea - qint64{larghezza} * n, n + 1));
    if (spazio >= kSpazioMinimo)
        return {larghezza, spazio, spazio};
    const int passo = kLarghezzaArea / n;
    return {passo - kSpazioMinimo, kSpazioMinimo, (kLarghezzaArea - (n * passo - kSpazioMinimo)) / 2};
}

QList<qint64> valori_asse(qint64 m)
{
    QList<qint64> out;
    if (m > 5) {
        // The least round step (1, 2, 2.5 or 5 times a power of ten, a whole number) that
        // reaches m in five steps at most; the axis ends at the first step at or above m.
        qint64 passo = 1;
        for (qint64 dieci = 1;; dieci *= 10) {
            const qint64 passi[] = {dieci, 2 * dieci, dieci >= 10 ? dieci * 5 / 2 : 2 * dieci, 5 * dieci};
            const auto basta = std::find_if(std::begin(passi), std::end(passi), [m](qint64 p) { return 5 * p >= m; });
            if (basta != std::end(passi)) {
                passo = *basta;
                break;
            }
        }
        for (qint64 v = 0; v < m + passo; v += passo)
            out << v;
    } else {
        for (qint64 v = 0; v <= std::max<qint64>(m, 0); ++v)
            out << v;
    }
    return out;
}

ConteggiAttivita GraficiDialog::_conta(const QsoList& qsos)
{
    static const FieldId qso_date = field_id(u"qso_date");
    const auto cifra = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    ConteggiAttivita c;
    for (const QsoPtr& q : qsos) {
        // Characters are code points: a date is 8 of them, whatever their UTF-16 length.
        const QStringView d = q->view(qso_date).trimmed();
        if (d.size() < 8 || d.size() > 16)
            continue;
        const QList<uint> cp = d.toUcs4();
        if (cp.size() != 8)
            continue;
        const QString anno = QString::fromUcs4(reinterpret_cast<const char32_t*>(cp.constData()), 4);
        const int mese = cifra(cp[4]) && cifra(cp[5]) ? int(cp[4] - U'0') * 10 + int(cp[5] - U'0') : 0;
        ++c.per_anno[anno];
        ++c.per_mese[mese];
        ++c.per_anno_mese[anno + u'-' + QStringLiteral("%1").arg(mese, 2, 10, QLatin1Char('0'))];
    }
    c.nomi_mesi = Tlist("nomi_mesi_it");
    return c;
}

QGraphicsView* GraficiDialog::_barra_canvas(QWidget* parent, const Coppie& dati_ord,
                                            const std::function<QString(const QString&)>& label_fn,
                                            const QColor& colore, const QString& title)
{
    auto* cornice = new QWidget(parent);
    auto* lay_cornice = new QVBoxLayout(cornice);
    lay_cornice->setContentsMargins(10, 5, 10, 5);
    if (parent->layout())
        parent->layout()->addWidget(cornice);

    // The drawing keeps its coordinates from the top left however large the view grows.
    auto* vista = new QGraphicsView(cornice);
    vista->setObjectName(QStringLiteral("canvas_grafico"));
    vista->setFrameShape(QFrame::NoFrame);
    vista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vista->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    vista->setBackgroundBrush(kSfondo);
    auto* scena = new QGraphicsScene(0, 0, kLarghezzaCanvas, kAltezzaCanvas, vista);
    vista->setScene(scena);
    lay_cornice->addWidget(vista);

    Disegno g(scena);
    if (dati_ord.isEmpty()) {
        g.testo(Parte::NessunDato, T("graf_no_data"), QPointF(kLarghezzaCanvas / 2, kAltezzaCanvas / 2),
                Ancora::Centro, 13, false, kGrigioAssi);
        return vista;
    }

    // More pairs than bars that stay apart: each bar stands for a run of consecutive pairs.
    struct Barra {
        QString etichetta;
        qint64 conteggio = 0;
    };
    QList<Barra> barre;
    const qsizetype per_barra = (dati_ord.size() + kMassimoBarre - 1) / kMassimoBarre;
    for (qsizetype i = 0; i < dati_ord.size(); i += per_barra) {
        const qsizetype ultimo = std::min(dati_ord.size(), i + per_barra) - 1;
        Barra b{label_fn(dati_ord[i].first), 0};
        if (ultimo > i)
            b.etichetta += u'–' + label_fn(dati_ord[ultimo].first);
        for (qsizetype k = i; k <= ultimo; ++k)
            b.conteggio += dati_ord[k].second;
        barre.append(b);
    }

    const int n = static_cast<int>(barre.size());
    qint64 massimo = 0;
    for (const Barra& b : barre)
        massimo = std::max(massimo, b.conteggio);
    const MisureBarre mis = misure_barre(n);
    const int passo = mis.larghezza + mis.spazio;

    // Distinct whole numbers up the axis, each on its own line.
    QPen tratteggio(kGriglia, 1);
    tratteggio.setDashPattern({3, 4});
    const QList<qint64> valori = valori_asse(massimo);
    const qint64 cima = valori.last(); // the top line: bars are measured against it
    for (qsizetype i = 0; i < valori.size(); ++i) {
        const int y = valori.size() == 1 ? kBase : kBase - static_cast<int>(kAltezzaArea * i / (valori.size() - 1));
        g.linea(Parte::Griglia, QLineF(kSinistra, y, kDestra, y), tratteggio);
        g.testo(Parte::ValoreGriglia, QString::number(valori[i]), QPointF(kSinistra - 5, y), Ancora::Est, 8, false,
                kTestoAssi);
    }

    // A count is written over its bar only when it fits across the bar's own step; a label
    // turns when the labels are many or one is wider than its step, and turned labels keep
    // one line of text between neighbours, leaving out those in between. Every bar tells
    // its label and count under the pointer.
    QFont f_conteggio(QStringLiteral("Arial"), 8);
    f_conteggio.setBold(true);
    const QFontMetricsF m_conteggio(f_conteggio);
    const QFontMetricsF m_etichetta(QFont(QStringLiteral("Arial"), 8));
    bool ruotate = n > kMaxEtichetteOrizzontali;
    for (const Barra& b : barre)
        ruotate = ruotate || m_etichetta.horizontalAdvance(b.etichetta) > passo - kSpazioMinimo;
    const double distanza = (m_etichetta.height() + 1) / std::sin(qDegreesToRadians(kGradiEtichette));
    const int ogni = ruotate ? std::max(1, static_cast<int>(std::ceil(distanza / passo))) : 1;
    for (int i = 0; i < n; ++i) {
        const Barra& b = barre[i];
        const int x0 = kSinistra + mis.inizio + i * passo;
        const int x1 = x0 + mis.larghezza;
        const int altezza = cima == 0 ? 0 : static_cast<int>(kAltezzaArea * b.conteggio / cima);
        const qreal centro = static_cast<qreal>(div_floor(x0 + x1, 2));
        g.rettangolo(QRectF(x0, kBase - altezza, mis.larghezza, altezza), colore,
                     b.etichetta + QStringLiteral(": ") + QString::number(b.conteggio));
        const QString conteggio = QString::number(b.conteggio);
        if (m_conteggio.horizontalAdvance(conteggio) <= passo - 1)
            g.testo(Parte::Conteggio, conteggio, QPointF(centro, kBase - altezza - 6), Ancora::Centro, 8, true,
                    kTestoScuro);
        if (i % ogni == 0)
            g.testo(Parte::Etichetta, b.etichetta, QPointF(centro, kBase + 10),
                    ruotate ? Ancora::NordEst : Ancora::Nord, 8, false, kTestoAssi, ruotate ? kGradiEtichette : 0);
    }

    const QPen assi(kTestoAssi, 1);
    g.linea(Parte::Asse, QLineF(kSinistra, kAlto, kSinistra, kBase), assi);
    g.linea(Parte::Asse, QLineF(kSinistra, kBase, kDestra, kBase), assi);
    g.testo(Parte::Titolo, title, QPointF(kLarghezzaCanvas / 2, 8), Ancora::Centro, 10, true, kTestoScuro);
    return vista;
}

GraficiDialog::GraficiDialog(QWidget* parent, const QsoList& qsos_, const MappaColori& colori_pdf_)
    : QDialog(parent), qsos(qsos_), colori_pdf(colori_pdf_)
{
    setObjectName(QStringLiteral("grafici"));
    setWindowTitle(T("graf_titolo"));
    setModal(true);
    resize(820, 540);

    // No outer margin: with the tab view's own 15 at the sides the canvas keeps its 760 pixels.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 10, 0, 10);
    auto* testa = new QLabel(T("graf_header"), this);
    testa->setObjectName(QStringLiteral("intestazione"));
    testa->setAlignment(Qt::AlignHCenter);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15pt;"));
    lay->addWidget(testa);

    auto* schede = new QTabWidget(this);
    auto* lay_schede = new QVBoxLayout;
    lay_schede->setContentsMargins(15, 5, 15, 5);
    lay_schede->addWidget(schede);
    lay->addLayout(lay_schede, 1);

    m_schede = schede;
    disegna();
    if (auto* app = qobject_cast<LudranoApp*>(parent)) {
        m_ridisegno = new QTimer(this);
        m_ridisegno->setSingleShot(true);
        m_ridisegno->setInterval(250);
        connect(m_ridisegno, &QTimer::timeout, this, [this, app] {
            qsos = app->_qsos_attivi();
            disegna();
        });
        connect(app, &LudranoApp::log_cambiato, m_ridisegno, qOverload<>(&QTimer::start));
    }

    auto* chiudi = new QPushButton(T("chiudi"), this);
    chiudi->setObjectName(QStringLiteral("chiudi"));
    chiudi->setFixedWidth(120);
    chiudi->setStyleSheet(foglio_pulsante(tema_scuro(), uguale("#718096"), uguale("#4A5568"), uguale("white"), 10));
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(chiudi, 0, Qt::AlignHCenter);
    solo_principale_predefinito(this);
}

void GraficiDialog::disegna()
{
    const int mostrata = m_schede->currentIndex();
    while (m_schede->count() > 0) {
        QWidget* w = m_schede->widget(0);
        m_schede->removeTab(0);
        delete w;
    }
    const ConteggiAttivita c = _conta(qsos);
    _build_tab_anno(nuova_scheda(m_schede, "graf_tab_anno"), c);
    _build_tab_mese(nuova_scheda(m_schede, "graf_tab_mese"), c);
    _build_tab_mensile(nuova_scheda(m_schede, "graf_tab_mese_anno"), c);
    if (mostrata >= 0)
        m_schede->setCurrentIndex(mostrata);
}

QWidget* GraficiDialog::nuova_scheda(QTabWidget* schede, const char* titolo)
{
    auto* scheda = new QWidget(schede);
    auto* lay = new QVBoxLayout(scheda);
    lay->setContentsMargins(0, 0, 0, 0);
    schede->addTab(scheda, T(titolo));
    return scheda;
}

QColor GraficiDialog::colore(const char* chiave) const
{
    const QString k = QString::fromLatin1(chiave);
    const QString c = colori_pdf.value(k);
    return QColor(colore_valido(c) ? c : AspettoReport::colori_pdf_predefiniti().value(k));
}

namespace {

GraficiDialog::Coppie coppie(const QMap<QString, int>& m)
{
    GraficiDialog::Coppie out;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

QString stessa(const QString& chiave)
{
    return chiave;
}

} // namespace

void GraficiDialog::_build_tab_anno(QWidget* tab, const ConteggiAttivita& c)
{
    _barra_canvas(tab, coppie(c.per_anno), stessa, colore("primario"), T("graf_title_anno"));
}

void GraficiDialog::_build_tab_mese(QWidget* tab, const ConteggiAttivita& c)
{
    // Every calendar month has its bar, empty ones included; month 0 and those above 12
    // show only in the year-and-month chart.
    Coppie dati;
    for (int m = 1; m <= 12; ++m)
        dati.append({QString::number(m), c.per_mese.value(m)});
    const QStringList nomi = c.nomi_mesi;
    const auto nome = [nomi](const QString& chiave) { return nomi.value(chiave.toInt() - 1, chiave); };
    _barra_canvas(tab, dati, nome, colore("secondario"), T("graf_title_mese"));
}

void GraficiDialog::_build_tab_mensile(QWidget* tab, const ConteggiAttivita& c)
{
    if (c.per_anno_mese.size() <= kMassimoBarre) {
        _barra_canvas(tab, coppie(c.per_anno_mese), stessa, kVerdeMensile, T("graf_title_ma"));
        return;
    }
    // Too many months for a bar each: one bar per year, and the heading says so.
    QMap<QString, int> per_anno;
    for (auto it = c.per_anno_mese.cbegin(); it != c.per_anno_mese.cend(); ++it)
        per_anno[it.key().left(it.key().size() - 3)] += it.value();
    _barra_canvas(tab, coppie(per_anno), stessa, kVerdeMensile,
                  T("graf_title_ma_anni", {{"n", c.per_anno_mese.size()}}));
}

} // namespace ludrano
