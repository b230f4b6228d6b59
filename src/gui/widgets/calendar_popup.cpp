/*
 * Shows a month as a grid of day buttons in a frameless window, and writes the day clicked into a
 * line edit. The year and month shown are the state the rest is built from: the constructor sets
 * them, the arrow buttons step them, and each step replaces the whole frame with a new one. The
 * grid's shape comes from a separate calculation that knows nothing of widgets. Picking a day and
 * pressing the close button both end in close(), which also destroys the window.
 */
#include "gui/widgets/calendar_popup.h"

#include "config.h"
#include "core/orologio.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace ludrano {

// Lays the month out in weeks from Monday to Sunday, with 0 where a cell belongs to no day of it.
// An invalid year or month gives no weeks. `cella` counts cells from the Monday of the first week:
// May 2024 starts on a Wednesday, so day 1 has cell 2, day 6 has cell 7 and opens the second row,
// and day 31 has cell 32, the Friday of the fifth row.
std::vector<std::array<int, 7>> settimane_del_mese(int anno, int mese)
{
    const QDate primo(anno, mese, 1);
    std::vector<std::array<int, 7>> settimane;
    if (!primo.isValid())
        return settimane;
    int cella = primo.dayOfWeek() - 1; // Monday is 1
    for (int giorno = 1; giorno <= primo.daysInMonth(); ++giorno, ++cella) {
        // A new row starts at each Monday; the empty test opens the first row when the month
        // starts on another day.
        if (cella % 7 == 0 || settimane.empty())
            settimane.push_back({});
        // The row was added zero-filled, so the cells never written here stay 0.
        settimane.back()[cella % 7] = giorno;
    }
    return settimane;
}

namespace {

constexpr int LARGHEZZA_CELLA = 32;
constexpr int ALTEZZA_CELLA = 26;
constexpr int SPAZIO_CELLE = 2;

QFont carattere(int punti, bool grassetto = false)
{
    QFont f = QApplication::font();
    f.setPointSize(punti);
    f.setBold(grassetto);
    return f;
}

// Qt 6.4 has no colour-scheme API: the appearance shows in the application palette.
bool aspetto_scuro()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

QPushButton* pulsante_colorato(const QString& testo, const char* colore, QSize dimensione, QWidget* parent)
{
    auto* b = new QPushButton(testo, parent);
    b->setFixedSize(dimensione);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:4px;}")
                         .arg(QLatin1String(colore)));
    return b;
}

QWidget* riga_di_celle(QWidget* parent, const char* nome)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(nome));
    return w;
}

} // namespace

CalendarPopup::CalendarPopup(QWidget* parent, QLineEdit* entry, QDate initial_date)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , entry_widget(entry)
{
    setObjectName(QStringLiteral("calendar_popup"));
    // The window frees itself on closing, so a pointer kept to it does not outlive close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    // An empty or unreadable date opens the calendar on the current month, by the local day.
    const QDate mostrata = initial_date.isValid() ? initial_date : adesso().toLocalTime().date();
    _year = mostrata.year();
    _month = mostrata.month();

    // Must exist before costruisci(), which adds its frame through layout().
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(1, 1, 1, 1);
    costruisci();
    adjustSize();
    // Placed after the content is built and sized, two pixels under the field's lower left corner,
    // in screen coordinates because this is a window of its own.
    if (entry)
        move(entry->mapToGlobal(QPoint(0, entry->height() + 2)));
    show();
    raise();
    activateWindow();
}

// Builds the frame for the month in _year and _month, which must be set beforehand. It runs once
// from the constructor and again at each month change, when it first takes the old frame away.
void CalendarPopup::costruisci()
{
    if (m_cornice) {
        // Detached at once so that nothing finds the old month; deleted later because
        // the click that changed the month comes from one of its buttons.
        m_cornice->hide();
        m_cornice->setParent(nullptr);
        m_cornice->deleteLater();
    }
    auto* cornice = new QFrame(this);
    m_cornice = cornice;
    cornice->setObjectName(QStringLiteral("cornice"));
    // The selector names the frame, so the border does not spread to the labels inside, which are
    // QFrames too.
    cornice->setStyleSheet(QStringLiteral("QFrame#cornice{border:1px solid #CBD5E0;border-radius:8px;}"));
    layout()->addWidget(cornice);
    auto* colonna = new QVBoxLayout(cornice);
    colonna->setContentsMargins(8, 8, 8, 8);
    colonna->setSpacing(6);

    auto* navigazione = new QHBoxLayout;
    auto* indietro = pulsante_colorato(QStringLiteral("◀"), "#2B6CB0", {30, 26}, cornice);
    indietro->setObjectName(QStringLiteral("mese_precedente"));
    connect(indietro, &QPushButton::clicked, this, [this] { cambia_mese(-1); });
    const QStringList mesi = Tlist("nomi_mesi_it");
    // Months count from 1 and the list from 0; value() gives an empty name, not a crash, if the
    // list is short.
    auto* intestazione = new QLabel(mesi.value(_month - 1) + QLatin1Char(' ') + QString::number(_year), cornice);
    intestazione->setObjectName(QStringLiteral("intestazione"));
    intestazione->setFont(carattere(12, true));
    intestazione->setAlignment(Qt::AlignCenter);
    auto* avanti = pulsante_colorato(QStringLiteral("▶"), "#2B6CB0", {30, 26}, cornice);
    avanti->setObjectName(QStringLiteral("mese_successivo"));
    connect(avanti, &QPushButton::clicked, this, [this] { cambia_mese(1); });
    navigazione->addWidget(indietro);
    navigazione->addWidget(intestazione, 1);
    navigazione->addWidget(avanti);
    colonna->addLayout(navigazione);

    QWidget* settimana = riga_di_celle(cornice, "settimana");
    auto* nomi = new QHBoxLayout(settimana);
    nomi->setContentsMargins(0, 0, 0, 0);
    nomi->setSpacing(SPAZIO_CELLE);
    static const char* const italiano[] = {"Lu", "Ma", "Me", "Gi", "Ve", "Sa", "Do"};
    static const char* const inglese[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    const char* const* giorni = lingua() == u"IT" ? italiano : inglese;
    for (int i = 0; i < 7; ++i) {
        auto* nome = new QLabel(QLatin1String(giorni[i]), settimana);
        nome->setFixedWidth(LARGHEZZA_CELLA);
        nome->setAlignment(Qt::AlignCenter);
        nome->setFont(carattere(10, true));
        nome->setStyleSheet(QStringLiteral("color:#4A5568;"));
        nomi->addWidget(nome);
    }
    colonna->addWidget(settimana);

    QWidget* mese = riga_di_celle(cornice, "mese");
    auto* griglia = new QGridLayout(mese);
    griglia->setContentsMargins(0, 0, 0, 0);
    griglia->setSpacing(SPAZIO_CELLE);
    // Read at every rebuild, so the highlighted day follows the date if midnight passes while the
    // window is open.
    const QDate oggi = adesso().toLocalTime().date();
    const QString stile_giorno =
        QStringLiteral("QPushButton{background:transparent;color:%1;border:none;border-radius:4px;}"
                       "QPushButton:hover{background:#BEE3F8;}")
            .arg(aspetto_scuro() ? QStringLiteral("#E2E8F0") : QStringLiteral("#1A202C"));
    const QString stile_oggi = QStringLiteral("QPushButton{background:#2B6CB0;color:white;border:none;border-radius:4px;}"
                                              "QPushButton:hover{background:#BEE3F8;}");
    const auto settimane = settimane_del_mese(_year, _month);
    for (int r = 0; r < int(settimane.size()); ++r) {
        for (int c = 0; c < 7; ++c) {
            const int giorno = settimane[r][c];
            QWidget* cella;
            // A blank widget of the same size as a day holds the place, so a column without a day
            // in some row keeps its width.
            if (giorno == 0) {
                cella = new QWidget(mese);
                cella->setObjectName(QStringLiteral("vuota"));
            } else {
                auto* b = new QPushButton(QString::number(giorno), mese);
                b->setObjectName(QStringLiteral("giorno_%1").arg(giorno));
                b->setFont(carattere(10));
                b->setCursor(Qt::PointingHandCursor);
                b->setStyleSheet(QDate(_year, _month, giorno) == oggi ? stile_oggi : stile_giorno);
                // The day number is enough: _year and _month change only together with a rebuild
                // of the grid, so they match the buttons on show.
                connect(b, &QPushButton::clicked, this, [this, giorno] { scegli_giorno(giorno); });
                cella = b;
            }
            cella->setFixedSize(LARGHEZZA_CELLA, ALTEZZA_CELLA);
            griglia->addWidget(cella, r, c);
        }
    }
    colonna->addWidget(mese);

    auto* chiudi = pulsante_colorato(T("chiudi"), "#718096", {80, 24}, cornice);
    chiudi->setObjectName(QStringLiteral("chiudi"));
    chiudi->setFont(carattere(10));
    connect(chiudi, &QPushButton::clicked, this, &QWidget::close);
    colonna->addWidget(chiudi, 0, Qt::AlignHCenter);
}

// Steps from the first of the month, a day every month has, and lets QDate carry the year: -1 from
// January 2025 gives December 2024.
void CalendarPopup::cambia_mese(int passo)
{
    const QDate primo = QDate(_year, _month, 1).addMonths(passo);
    _year = primo.year();
    _month = primo.month();
    costruisci();
    // Months take four to six rows: February 2021 fills exactly four, while a 31-day month
    // starting on a Saturday needs six.
    adjustSize();
}

void CalendarPopup::scegli_giorno(int giorno)
{
    // Without a field the click just closes the window. setText() emits textChanged but not
    // textEdited, so code that must notice a picked date has to listen to the former.
    if (entry_widget)
        entry_widget->setText(QDate(_year, _month, giorno).toString(QStringLiteral("dd/MM/yyyy")));
    close();
}

} // namespace ludrano
