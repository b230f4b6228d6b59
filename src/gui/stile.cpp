#include "gui/stile.h"

#include "config.h"
#include "gui/tema.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cmath>

namespace ludrano {

double contrasto(const QColor& a, const QColor& b)
{
    const auto luminanza = [](const QColor& c) {
        const auto lineare = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lineare(c.redF()) + 0.7152 * lineare(c.greenF()) + 0.0722 * lineare(c.blueF());
    };
    const double la = luminanza(a), lb = luminanza(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor leggibile(const QColor& testo, const QColor& sfondo)
{
    // Aimed above the least: the thin strokes of a small text are drawn lighter than their
    // colour, and what the eye gets is the text as drawn.
    constexpr double mira = kContrastoTesto + 0.5;
    if (!testo.isValid() || !sfondo.isValid() || contrasto(testo, sfondo) >= mira)
        return testo;
    const QColor verso = sfondo.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
    QColor c = testo;
    for (int passo = 1; passo <= 20 && contrasto(c, sfondo) < mira; ++passo) {
        const double t = passo / 20.0;
        c = QColor::fromRgbF(static_cast<float>(testo.redF() + (verso.redF() - testo.redF()) * t),
                             static_cast<float>(testo.greenF() + (verso.greenF() - testo.greenF()) * t),
                             static_cast<float>(testo.blueF() + (verso.blueF() - testo.blueF()) * t));
    }
    return c;
}

QColor spento_su(const QColor& testo, const QColor& faccia)
{
    if (!testo.isValid() || !faccia.isValid())
        return testo;
    // The faintest blend of the face into the text that still reads at 3:1 as drawn.
    for (int passo = 0; passo <= 20; ++passo) {
        const double t = passo / 20.0;
        const QColor c = QColor::fromRgbF(static_cast<float>(faccia.redF() + (testo.redF() - faccia.redF()) * t),
                                          static_cast<float>(faccia.greenF() + (testo.greenF() - faccia.greenF()) * t),
                                          static_cast<float>(faccia.blueF() + (testo.blueF() - faccia.blueF()) * t));
        if (contrasto(c, faccia) >= kMiraSpento)
            return c;
    }
    // A text that does not read on its face even whole: towards black or white instead.
    return leggibile(testo, faccia);
}

QString colore_secondario()
{
    return leggibile(QStringLiteral("grey"), tema_scuro());
}

QString leggibile(const QString& testo, bool dark)
{
    const QColor c(testo);
    if (!c.isValid())
        return testo;
    return leggibile(c, colore_finestra(dark)).name();
}

void Stili::registra(QWidget* w, Foglio foglio, bool dark)
{
    w->setStyleSheet(foglio(dark));
    m_fogli.emplace_back(w, std::move(foglio));
}

void Stili::applica(bool dark)
{
    for (auto& [w, foglio] : m_fogli)
        if (w)
            w->setStyleSheet(foglio(dark));
}

QString foglio_pulsante(bool dark, Coppia faccia, Coppia hover, Coppia testo, int pt, int raggio, bool grassetto)
{
    // With no border and no padding the face would be just the text's height: two pixels
    // above and below give a button whose height is left free some room around its text.
    // (A min-height here would also become the minimum of a button of fixed height.)
    // The face gives way to the text: a mid grey or orange face is deepened (or lightened
    // under a dark text) until the text on it reads.
    const QColor scritta(testo.per(dark));
    const auto sotto_scritta = [&scritta](const Coppia& c, bool d) {
        const QColor f(c.per(d));
        const QColor letta = scritta.isValid() ? leggibile(f, scritta) : f;
        return letta == f ? c.per(d) : letta.name();
    };
    // A greyed button keeps its face and dims its text, to 3:1 on that face.
    const QString fondo = sotto_scritta(faccia, dark);
    const QColor spento = spento_su(scritta, QColor(fondo));
    return QStringLiteral("QPushButton{background:%1;color:%2;font-size:%3pt;border:none;border-radius:%4px;"
                          "padding:2px 6px;%5}"
                          "QPushButton:hover{background:%6;}"
                          "QPushButton:disabled{color:%7;}")
        .arg(fondo, testo.per(dark))
        .arg(pt)
        .arg(raggio)
        .arg(grassetto ? QStringLiteral("font-weight:bold;") : QString(), sotto_scritta(hover, dark),
             spento.isValid() ? spento.name() : QStringLiteral("#A0AEC0"));
}

QString foglio_glifo(bool dark, Coppia faccia, Coppia hover, int pt)
{
    return foglio_pulsante(dark, faccia, hover, kBianco, pt, 4, true);
}

namespace {

// A calendar 16 px square in white, whole pixels only, at the given pixel ratio.
QPixmap disegna_calendario(qreal rapporto)
{
    QPixmap pm(QSize(16, 16) * rapporto);
    pm.setDevicePixelRatio(rapporto);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor bianco(Qt::white);
    for (const QRect& r : {QRect(1, 3, 14, 3),                    // the heading band
                           QRect(4, 1, 2, 3), QRect(10, 1, 2, 3),  // the rings
                           QRect(1, 3, 2, 12), QRect(13, 3, 2, 12), QRect(1, 13, 14, 2),  // the frame
                           QRect(4, 7, 2, 2), QRect(7, 7, 2, 2), QRect(10, 7, 2, 2),       // the days
                           QRect(4, 10, 2, 2), QRect(7, 10, 2, 2)})
        p.fillRect(r, bianco);
    return pm;
}

} // namespace

QPushButton* pulsante_calendario(QWidget* parent, bool dark)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("btn_calendario"));
    QIcon icona;
    for (const qreal rapporto : {1.0, 2.0})
        icona.addPixmap(disegna_calendario(rapporto));
    b->setIcon(icona);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(28, 26);
    b->setToolTip(T("calendario_apri"));
    b->setAccessibleName(T("calendario_apri"));
    b->setStyleSheet(foglio_glifo(dark, uguale("#2B6CB0"), uguale("#2C5282"), 10));
    return b;
}

QString foglio_etichetta(bool dark, Coppia testo, int pt, bool grassetto, const Coppia* sfondo, const Coppia* sotto)
{
    const Coppia* dove = sfondo ? sfondo : sotto;
    const QColor dietro(dove ? dove->per(dark) : QString());
    const QString colore = dietro.isValid() ? leggibile(QColor(testo.per(dark)), dietro).name() : leggibile(testo.per(dark), dark);
    return QStringLiteral("QLabel{color:%1;font-size:%2pt;%3background:%4;}")
        .arg(colore)
        .arg(pt)
        .arg(grassetto ? QStringLiteral("font-weight:bold;") : QString(),
             sfondo ? sfondo->per(dark) : QStringLiteral("transparent"));
}

QLabel* etichetta_testo(const QString& testo, int pt, const char* colore, bool grassetto)
{
    auto* l = new QLabel(testo);
    l->setTextFormat(Qt::PlainText);
    QString foglio = QStringLiteral("font-size: %1pt;").arg(pt);
    if (colore)
        foglio += QStringLiteral(" color: %1;").arg(leggibile(QString::fromLatin1(colore), tema_scuro()));
    if (grassetto)
        foglio += QStringLiteral(" font-weight: bold;");
    l->setStyleSheet(foglio);
    return l;
}

QHBoxLayout* riga_applica_annulla(QDialog* d, QPushButton** applica)
{
    auto* bottoni = new QHBoxLayout;
    auto* a = new QPushButton(QStringLiteral("✔ Applica"), d);
    a->setObjectName(QStringLiteral("applica"));
    a->setFixedHeight(34);
    a->setStyleSheet(foglio_pulsante(false, uguale("#276749"), uguale("#2F855A"), uguale("white"), 11));
    a->setDefault(true); // Enter applies, whichever side button comes first
    auto* annulla = new QPushButton(T("cm_annulla"), d);
    annulla->setObjectName(QStringLiteral("annulla"));
    annulla->setFixedSize(90, 34);
    annulla->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("white"), 11));
    bottoni->addWidget(a, 1);
    bottoni->addWidget(annulla);
    QObject::connect(annulla, &QPushButton::clicked, d, &QDialog::reject);
    *applica = a;
    return bottoni;
}

void in_primo_piano(QWidget* w)
{
    const auto porta = [w] {
        w->raise();
        w->activateWindow();
    };
    porta();
    QTimer::singleShot(200, w, porta);
}

void imposta_tabella_scura(QTableView* t, int altezza_riga)
{
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(false); // Tab leaves a read-only grid
    t->setShowGrid(false);
    t->setWordWrap(false);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->verticalHeader()->hide();
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(altezza_riga);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setStyleSheet(QStringLiteral(
        "QTableView{background:#101825;color:#E2E8F0;font-family:Consolas,monospace;font-size:10pt;border:none;"
        "selection-background-color:#2B6CB0;selection-color:#FFFFFF;}"
        "QHeaderView::section{background:#1A365D;color:white;font-family:Arial;font-size:10pt;font-weight:bold;"
        "border:none;padding:3px;}"));
}

} // namespace ludrano
