/*
 * Lets the user type two locators and shows the distance between them, the bearing and a compass
 * needle. The dialog reads and normalises the two fields, hands them to distanza_bearing, and
 * turns the result into label text and a value for the compass widget. The compass keeps just that
 * optional bearing and redraws itself from it, so a missing bearing means no needle. Return in a
 * field, the calculate button, the swap button and a complete prefill all go through the same
 * calculation.
 */
#include "gui/dialogs/calcolatore_distanza.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"
#include "utils/maidenhead.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace ludrano {

namespace {

// Half of the 200 pixel side fixed in the Bussola constructor; the two must change together or the
// drawing goes off centre.
constexpr double kCentro = 100.0;
constexpr double kAnello = 70.0;

double radianti(double gradi)
{
    return gradi * std::numbers::pi / 180.0;
}

} // namespace

// The background function may be empty: paintEvent then falls back to a fixed light colour.
Bussola::Bussola(QWidget* parent, std::function<QString()> sfondo) : QWidget(parent), m_sfondo(std::move(sfondo))
{
    setObjectName(QStringLiteral("bussola"));
    setFixedSize(200, 200);
    setFocusPolicy(Qt::NoFocus);
}

// Passing nullopt removes the needle. The widget is not drawn here: update() queues a repaint,
// which reads the stored value.
void Bussola::imposta(std::optional<double> bearing)
{
    m_bearing = bearing;
    update();
}

// Screen angles start at the right and, with y growing downwards, turn clockwise, so taking off 90
// degrees puts north at the top. With r = 70, bearing 0 gives (100, 30) and bearing 90 gives (170,
// 100).
QPointF Bussola::punto(double bearing, double r)
{
    const double a = radianti(bearing - 90.0);
    return {kCentro + r * std::cos(a), kCentro + r * std::sin(a)};
}

void Bussola::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The background is asked at every drawing, so a change of appearance shows.
    p.fillRect(rect(), QColor(m_sfondo ? m_sfondo() : QStringLiteral("#F7FAFC")));
    const QColor grigio(QStringLiteral("#94A3B8"));
    p.setPen(QPen(grigio, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(kCentro, kCentro), kAnello, kAnello);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(11);
    f.setBold(true);
    p.setFont(f);
    const struct {
        double gradi;
        const char* lettera;
    } kPunti[] = {{0, "N"}, {90, "E"}, {180, "S"}, {270, "W"}};
    for (const auto& k : kPunti) {
        p.setPen(QPen(grigio, 2));
        // Each tick runs inwards from the ring, 8 pixels long. The letter is centred outside the
        // ring at radius 86, where its 24 x 20 box still fits the widget: for E it spans x from
        // 174 to 198.
        p.drawLine(punto(k.gradi, 62), punto(k.gradi, kAnello));
        const QPointF c = punto(k.gradi, 86);
        p.drawText(QRectF(c.x() - 12, c.y() - 10, 24, 20), Qt::AlignCenter, QString::fromLatin1(k.lettera));
    }
    if (m_bearing) {
        // Needle to radius 58 with an arrow head of shape (12, 14, 5): neck 12 and trailing
        // points 14 back from the tip along the line, 5 beyond the line's edge.
        const QColor blu(QStringLiteral("#3182CE"));
        const QPointF punta = punto(*m_bearing, 58);
        const QPointF collo = punto(*m_bearing, 58 - 12);
        const QPointF coda = punto(*m_bearing, 58 - 14);
        const double a = radianti(*m_bearing - 90.0);
        // Unit vector at right angles to the needle; adding and subtracting it places the two
        // trailing points symmetrically.
        const QPointF normale(-std::sin(a), std::cos(a));
        // The 5 pixels are counted from the edge of the 3 pixel line, so half the line width is
        // added: 6.5 from its middle.
        const double larghezza = 5 + 3 / 2.0;
        // The flat cap ends the line exactly at the neck, and the head drawn next continues from
        // there to the tip.
        p.setPen(QPen(blu, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(kCentro, kCentro), collo);
        QPainterPath testa;
        testa.moveTo(punta);
        testa.lineTo(coda + normale * larghezza);
        testa.lineTo(collo);
        testa.lineTo(coda - normale * larghezza);
        testa.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(blu);
        p.drawPath(testa);
    }
    // The hub comes last so that it covers the root of the needle.
    p.setPen(Qt::NoPen);
    p.setBrush(grigio);
    p.drawEllipse(QPointF(kCentro, kCentro), 3, 3);
}

CalcolatoreDistanzaDialog::CalcolatoreDistanzaDialog(QWidget* parent, const QString& mio,
                                                     const std::optional<QString>& altro,
                                                     std::function<QString()> sfondo)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("calcolatore_distanza"));
    // Qt deletes the dialog once it is closed, so it must be created with new, and callers must
    // not use their pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T("dist_calc_title"));
    setFixedSize(440, 560);
    setModal(true);
    // The theme is read once: the style sheets built below keep these colours while the dialog is
    // open, unlike the compass background.
    const bool dark = tema_scuro();
    const auto colore = [](const char* chiaro, const char* scuro) { return Coppia{chiaro, scuro}; };

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 16, 20, 16);
    lay->setSpacing(8);
    auto* titolo = new QLabel(QStringLiteral("📡 ") + T("dist_calc_title"), this);
    titolo->setStyleSheet(QStringLiteral("QLabel{font-size:15pt;font-weight:bold;}"));
    titolo->setAlignment(Qt::AlignCenter);
    lay->addWidget(titolo);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    auto* l_mio = new QLabel(T("dist_calc_my"), this);
    auto* l_altro = new QLabel(T("dist_calc_other"), this);
    for (QLabel* l : {l_mio, l_altro})
        l->setStyleSheet(QStringLiteral("QLabel{font-size:11pt;}"));
    form->addWidget(l_mio, 0, 0);
    form->addWidget(l_altro, 0, 2);
    entry_mio = new QLineEdit(this);
    entry_mio->setObjectName(QStringLiteral("entry_mio"));
    entry_mio->setPlaceholderText(T("dv_ph_myloc"));
    entry_altro = new QLineEdit(this);
    entry_altro->setObjectName(QStringLiteral("entry_altro"));
    entry_altro->setPlaceholderText(T("dv_ph_jo65"));
    for (QLineEdit* e : {entry_mio, entry_altro}) {
        e->setFixedWidth(140);
        connect(e, &QLineEdit::returnPressed, this, &CalcolatoreDistanzaDialog::calcola);
    }
    auto* inverti = new QPushButton(T("dist_calc_swap"), this);
    inverti->setObjectName(QStringLiteral("dist_calc_swap"));
    inverti->setFixedSize(80, 28);
    // Buttons in a QDialog are auto-default unless told otherwise, and Return in a field could
    // then press this one besides starting the calculation.
    inverti->setAutoDefault(false);
    inverti->setStyleSheet(foglio_pulsante(dark, uguale("#4A5568"), uguale("#2D3748"), uguale("white"), 11));
    connect(inverti, &QPushButton::clicked, this, &CalcolatoreDistanzaDialog::swap);
    form->addWidget(entry_mio, 1, 0);
    form->addWidget(inverti, 1, 1);
    form->addWidget(entry_altro, 1, 2);
    lay->addLayout(form);

    auto* pannello = new QFrame(this);
    pannello->setObjectName(QStringLiteral("dist_risultato"));
    // The selector names the panel because QLabel is itself a QFrame: a plain QFrame rule would
    // also draw the border round each label inside.
    pannello->setStyleSheet(QStringLiteral("QFrame#dist_risultato{background:%1;border:1px solid %2;}")
                                .arg(colore("#EBF4FF", "#101010").per(dark), colore("#2B6CB0", "#242424").per(dark)));
    auto* pl = new QVBoxLayout(pannello);
    pl->setSpacing(2);
    // Adds each label to the panel as it is created, so the order of the calls below is the order
    // from top to bottom.
    const auto etichetta = [&](const QString& testo, Coppia c, int pt, bool grassetto, const char* nome) {
        auto* l = new QLabel(testo, pannello);
        l->setObjectName(QString::fromLatin1(nome));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(foglio_etichetta(dark, c, pt, grassetto));
        pl->addWidget(l);
        return l;
    };
    const Coppia didascalia = colore("#4A5568", "#94A3B8");
    lbl_distanza = etichetta(QStringLiteral("—"), colore("#1A365D", "#90CDF4"), 28, true, "lbl_distanza");
    etichetta(T("dist_calc_dist"), didascalia, 11, false, "cap_distanza");
    lbl_bearing = etichetta(QStringLiteral("—"), colore("#2B6CB0", "#63B3ED"), 22, true, "lbl_bearing");
    etichetta(T("dist_calc_bearing"), didascalia, 11, false, "cap_bearing");
    lay->addWidget(pannello);

    bussola = new Bussola(this, std::move(sfondo));
    lay->addWidget(bussola, 0, Qt::AlignHCenter);

    lbl_errore = new QLabel(this);
    lbl_errore->setObjectName(QStringLiteral("lbl_errore"));
    lbl_errore->setWordWrap(true);
    // Wrapped at the full 360 px, not at the narrower width a centred wrapping label asks for.
    lbl_errore->setFixedWidth(360);
    lbl_errore->setAlignment(Qt::AlignCenter);
    lbl_errore->setStyleSheet(foglio_etichetta(dark, uguale("#E53E3E"), 11));
    lay->addWidget(lbl_errore, 0, Qt::AlignHCenter);
    lay->addStretch(1);

    auto* calcola_btn = new QPushButton(T("dist_calc_btn"), this);
    calcola_btn->setObjectName(QStringLiteral("dist_calc_btn"));
    calcola_btn->setFixedHeight(38);
    calcola_btn->setAutoDefault(false);
    calcola_btn->setStyleSheet(foglio_pulsante(dark, uguale("#2B6CB0"), uguale("#3182CE"), uguale("white"), 14, 4, true));
    connect(calcola_btn, &QPushButton::clicked, this, &CalcolatoreDistanzaDialog::calcola);
    lay->addWidget(calcola_btn);

    draw_compass();
    if (!mio.isEmpty())
        entry_mio->setText(mio);
    if (altro)
        entry_altro->setText(*altro);
    // Calculating with just one locator would open the dialog with an error message already
    // showing.
    if (!mio.isEmpty() && altro && !altro->isEmpty())
        calcola();
    solo_principale_predefinito(this);
}

// Separators go in from the right, so earlier insertions do not shift the later positions: 1234567
// becomes 1234.567, then 1.234.567. The loop stops before index 0, so 999 gets no leading stop.
// The value must not be negative, since a sign would be counted as a digit.
QString CalcolatoreDistanzaDialog::testo_km(double km)
{
    const auto intero = static_cast<long long>(std::nearbyint(km));
    QString cifre = QString::number(intero);
    for (int i = cifre.size() - 3; i > 0; i -= 3)
        cifre.insert(i, u'.');
    return cifre + QStringLiteral(" km");
}

// Only the number is rounded; the compass point is worked out from the bearing as given. For
// example, 359.96 rounds to 360.0 and is shown as 0.0.
QString CalcolatoreDistanzaDialog::testo_bearing(double gradi)
{
    // A bearing that rounds to 360.0 is north, shown as 0.0.
    double decimi = std::round(gradi * 10.0) / 10.0;
    if (decimi >= 360.0)
        decimi -= 360.0;
    return QString::number(decimi, 'f', 1) + QStringLiteral("°  (") + bearing_to_compass(gradi) + u')';
}

void CalcolatoreDistanzaDialog::draw_compass(std::optional<double> bearing)
{
    bussola->imposta(bearing);
}

void CalcolatoreDistanzaDialog::calcola()
{
    const QString mio = entry_mio->text().trimmed().toUpper();
    const QString altro = entry_altro->text().trimmed().toUpper();
    // Cleared before any of the exits below, so an old message never outlasts a new attempt.
    lbl_errore->clear();
    // Two empty fields count as a reset, not an error: dashes, no needle and no message.
    if (mio.isEmpty() && altro.isEmpty()) {
        lbl_distanza->setText(QStringLiteral("—"));
        lbl_bearing->setText(QStringLiteral("—"));
        draw_compass();
        return;
    }
    if (mio.isEmpty() || altro.isEmpty()) {
        lbl_errore->setText(T("dist_calc_err"));
        return;
    }
    const std::optional<DistanzaBearing> r = distanza_bearing(mio, altro);
    // No result for this pair: the previous figures and needle go, so they cannot be read as the
    // answer to the new input.
    if (!r) {
        lbl_distanza->setText(QStringLiteral("—"));
        lbl_bearing->setText(QStringLiteral("—"));
        draw_compass();
        lbl_errore->setText(T("dist_calc_err"));
        return;
    }
    lbl_distanza->setText(testo_km(r->km));
    lbl_bearing->setText(testo_bearing(r->bearing));
    draw_compass(r->bearing);
}

// The first text is saved before its field is overwritten. Setting text in code does not emit
// returnPressed, so the calculation is started explicitly. The fields lose outer spaces but keep
// their letter case, as upper case is applied just to the copies calcola() reads.
void CalcolatoreDistanzaDialog::swap()
{
    const QString mio = entry_mio->text().trimmed();
    entry_mio->setText(entry_altro->text().trimmed());
    entry_altro->setText(mio);
    calcola();
}

void CalcolatoreDistanzaDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    raise();
    activateWindow();
}

} // namespace ludrano
