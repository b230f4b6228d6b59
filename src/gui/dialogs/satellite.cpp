/*
 * Lists the coming passes of one satellite over a locator, beside a world map that follows its
 * position. A worker fetches the orbital elements and hands them to _consegna, which stores the
 * set, rebuilds the satellite menu and runs _calcola. That fills the pass table, redraws the map
 * and starts a timer whose ticks move the satellite and its footprint. The active satellite name
 * and the loaded set are shared by the menu, the table and the ticks. The ticked names are kept in
 * a text file in the cache folder and decide what the menu offers.
 */
#include "gui/dialogs/satellite.h"
#include "gui/tasti_finestra.h"

#include "core/orologio.h"
#include "net/http_client.h"
#include "radio/coastlines.h"
#include "utils/maidenhead.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ludrano {

namespace {

const char* const BG = "#0d1522";
const char* const COAST = "#3a5a80";
const char* const GRID = "#1e2f4d";
const char* const OSS = "#9edc3a";
const char* const FOOT = "#9edc3a";
const char* const SATCOL = "#ff6b6b";
const char* const TXT = "#e9eef7";
const char* const MUT = "#8fa2c0";

// Whole numbers for display: halves go to the even neighbour.
QString intero(double x)
{
    // nearbyint follows the current rounding mode, to even by default: 2.5 gives 2 and 3.5 gives
    // 4, where std::round would give 3 and 4.
    return QString::number(std::nearbyint(x), 'f', 0);
}

QStringList ordinati(QStringList l)
{
    // The list was taken by value, so the caller's own order is untouched. The comparison goes by
    // character code, which puts capitals before small letters.
    std::sort(l.begin(), l.end());
    return l;
}

} // namespace

// The world map: an equirectangular plot with coastlines, grid, the observer, the satellite
// and its footprint.
class MappaSatellite : public QWidget {
public:
    explicit MappaSatellite(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("mappa"));
        setMinimumSize(420, 300);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {700, 500}; }

    // Map points are stored longitude first, as x and y, while _coord and the footprint ring give
    // latitude first; whoever fills these fields must swap the two.
    std::optional<QPointF> osservatore; // (lon, lat)
    std::optional<QPointF> sat;
    QString etichetta;
    QList<QList<QPointF>> footprint; // segments of (lon, lat)
    bool con_coste = true;

    // The margins hold the axis labels: 34 px on the left for latitudes and 20 px at the bottom
    // for longitudes, with 10 px on the right and 8 px on top. The 44 and 28 are the sums of each
    // pair.
    QRectF area() const { return QRectF(34, 8, width() - 44, height() - 28); }
    QPointF punto(const QPointF& lonlat) const
    {
        const QRectF a = area();
        // Latitude is subtracted from 90 because y grows downwards. In a 700 x 500 widget the area
        // is 656 x 472, so longitude 0, latitude 0 lands at x = 34 + 328 = 362 and y = 8 + 236 =
        // 244.
        return {a.left() + (lonlat.x() + 180.0) / 360.0 * a.width(), a.top() + (90.0 - lonlat.y()) / 180.0 * a.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(BG));
        const QRectF a = area();
        p.save();
        // Coastlines, footprint and satellite name are cut at the plot's edge, so they cannot run
        // over the labels. The restore further down must come before the labels are drawn, since
        // those lie outside this clip.
        p.setClipRect(a);
        if (con_coste) {
            p.setPen(QPen(QColor(COAST), 0.9));
            for (const QList<QPointF>& linea : COSTE()) {
                QPolygonF poli;
                poli.reserve(linea.size());
                for (const QPointF& q : linea)
                    poli.append(punto(q));
                p.drawPolyline(poli);
            }
        }
        p.setPen(QPen(QColor(GRID), 0.6));
        for (int lon = -180; lon <= 180; lon += 60)
            p.drawLine(punto({double(lon), 90}), punto({double(lon), -90}));
        for (int lat = -90; lat <= 90; lat += 30)
            p.drawLine(punto({-180, double(lat)}), punto({180, double(lat)}));
        QColor fc(FOOT);
        fc.setAlphaF(0.5);
        p.setPen(QPen(fc, 1.8));
        for (const QList<QPointF>& seg : footprint) {
            QPolygonF poli;
            for (const QPointF& q : seg)
                poli.append(punto(q));
            p.drawPolyline(poli);
        }
        if (osservatore) {
            const QPointF c = punto(*osservatore);
            QPainterPath stella;
            for (int i = 0; i < 10; ++i) {
                // Ten corners 36 degrees apart, alternating between radius 7.5 and 3, make a
                // five-pointed star. The angle starts at -90 degrees, which is straight up with y
                // growing downwards, so the first corner is the top tip.
                const double r = i % 2 ? 3.0 : 7.5, ang = -M_PI / 2 + i * M_PI / 5;
                const QPointF q(c.x() + r * std::cos(ang), c.y() + r * std::sin(ang));
                i ? stella.lineTo(q) : stella.moveTo(q);
            }
            stella.closeSubpath();
            p.fillPath(stella, QColor(OSS));
        }
        if (sat) {
            const QPointF c = punto(*sat);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(SATCOL));
            p.drawEllipse(c, 5.5, 5.5);
            QFont f = font();
            f.setPointSize(9);
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(SATCOL));
            // Near the right edge the name goes to the left of the dot, so that it stays whole.
            const double largo = QFontMetricsF(f).horizontalAdvance(etichetta);
            // With the plot ending at x = 690, a dot at 650 and a name 60 px wide would reach 720,
            // so dx becomes -70 and the name ends 10 px left of the dot.
            const double dx = c.x() + 10 + largo > a.right() ? -10 - largo : 10;
            p.drawText(c + QPointF(dx, -8), etichetta);
        }
        p.restore();
        p.setPen(QPen(QColor(GRID), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(a);
        QFont f = font();
        f.setPointSize(7);
        p.setFont(f);
        p.setPen(QColor(MUT));
        for (int lon = -180; lon <= 180; lon += 60) {
            const QPointF q = punto({double(lon), -90});
            p.drawText(QRectF(q.x() - 20, q.y() + 2, 40, 14), Qt::AlignCenter, QString::number(lon));
        }
        for (int lat = -90; lat <= 90; lat += 30) {
            const QPointF q = punto({-180, double(lat)});
            p.drawText(QRectF(0, q.y() - 7, q.x() - 4, 14), Qt::AlignRight | Qt::AlignVCenter, QString::number(lat));
        }
    }
};

QString SatellitiDialog::CACHE_DIR()
{
    return QDir::home().filePath(QStringLiteral(".adif_vek_tle"));
}

void SatellitiDialog::_LOG(const QString& riga)
{
    // Append mode keeps the lines of earlier openings. If the file can't be opened the line is
    // dropped silently, so a logging failure doesn't stop the window.
    QFile f(QDir::home().filePath(QStringLiteral("adif_vek_sat_log.txt")));
    if (f.open(QIODevice::Append))
        f.write((riga + u'\n').toUtf8());
}

// The HTTP client is held by shared pointer because the download job keeps its own copy: the
// client then outlives the dialog if the window goes while the worker is still using it.
SatellitiDialog::SatellitiDialog(QWidget* parent, ContestoSatelliti app_ref)
    : QDialog(parent), m_app(std::move(app_ref)), m_http_tle(std::make_shared<net::HttpClient>())
{
    _LOG(QStringLiteral("=== apertura cruscotto ==="));
    setObjectName(QStringLiteral("SatellitiDialog"));
    setWindowTitle(QStringLiteral("Satelliti — cruscotto"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1180, 680);
    _LOG(QStringLiteral("1: toplevel creato"));
    _selezionati = _carica_selezione();

    // Without the orbit component only a message and a close button are built, and the constructor
    // returns before costruisci. No map, menu or timer is created on this path, which is why
    // _chiudi tests m_live before stopping it.
    if (!satellite::propagatore_disponibile()) {
        auto* l = new QVBoxLayout(this);
        auto* titolo = new QLabel(QStringLiteral("Passaggi satelliti"), this);
        titolo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt;"));
        auto* testo = new QLabel(QStringLiteral("Manca il componente di calcolo delle orbite (SGP4).\n"
                                                "Installa una versione del programma che lo comprende, "
                                                "poi riapri questa finestra."),
                                 this);
        testo->setAlignment(Qt::AlignCenter);
        testo->setStyleSheet(QStringLiteral("color: #ff6b6b;"));
        auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
        connect(chiudi, &QPushButton::clicked, this, &SatellitiDialog::_chiudi);
        l->addWidget(titolo);
        l->addWidget(testo, 1);
        l->addWidget(chiudi, 0, Qt::AlignCenter);
        return;
    }
    costruisci();
    _LOG(QStringLiteral("8: fine init, avvio caricamento"));
    // The load starts from the event loop, after the constructor has returned. Passing this as
    // context cancels the call if the dialog is destroyed first.
    QTimer::singleShot(ritardo_avvio_ms, this, [this] { _carica_e_calcola(); });
    solo_principale_predefinito(this);
}

SatellitiDialog::~SatellitiDialog() = default;

void SatellitiDialog::costruisci()
{
    _LOG(QStringLiteral("2: prima di stile_scuro"));
    _stile_scuro();
    _LOG(QStringLiteral("3: stile ok, prima del layout"));

    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(0, 0, 0, 0);
    auto* sinistra = new QVBoxLayout;
    sinistra->setContentsMargins(10, 10, 6, 10);
    _LOG(QStringLiteral("4: creo la figura della mappa"));
    _LOG(QStringLiteral("5: Figure creata"));
    _LOG(QStringLiteral("6: creo la tela della mappa"));
    mappa = new MappaSatellite(this);
    _LOG(QStringLiteral("7: canvas creato OK"));
    sinistra->addWidget(mappa, 1);
    lbl_map = new QLabel(QStringLiteral("Seleziona un satellite per vederne la posizione"), this);
    lbl_map->setObjectName(QStringLiteral("lbl_map"));
    lbl_map->setStyleSheet(QStringLiteral("color: %1;").arg(MUT));
    sinistra->addWidget(lbl_map);
    // The first drawing comes before the locator box exists: no observer yet.
    _disegna_base();

    auto* destra = new QVBoxLayout;
    destra->setContentsMargins(6, 10, 10, 10);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(new QLabel(QStringLiteral("Locatore:"), this));
    // The operator's locator is only the starting text. From here on _coord reads this box, so an
    // edited locator counts for the next calculation and the next live tick.
    var_loc = new QLineEdit(_locatore_operatore(), this);
    var_loc->setObjectName(QStringLiteral("var_loc"));
    var_loc->setFixedWidth(100);
    r1->addWidget(var_loc);
    r1->addWidget(new QLabel(QStringLiteral("Ore:"), this));
    var_ore = new QComboBox(this);
    var_ore->setObjectName(QStringLiteral("var_ore"));
    var_ore->addItems({"6", "12", "24", "48"});
    var_ore->setCurrentText(QStringLiteral("24"));
    var_ore->setFixedWidth(64);
    r1->addWidget(var_ore);
    r1->addWidget(new QLabel(QStringLiteral("El.min:"), this));
    var_elev = new QComboBox(this);
    var_elev->setObjectName(QStringLiteral("var_elev"));
    var_elev->addItems({"0", "5", "10", "20"});
    var_elev->setCurrentText(QStringLiteral("10"));
    var_elev->setFixedWidth(64);
    r1->addWidget(var_elev);
    r1->addStretch(1);
    destra->addLayout(r1);

    auto* r2 = new QHBoxLayout;
    r2->addWidget(new QLabel(QStringLiteral("Satellite:"), this));
    var_sat = new QComboBox(this);
    var_sat->setObjectName(QStringLiteral("var_sat"));
    var_sat->addItem(QStringLiteral("—"));
    var_sat->setFixedWidth(180);
    // activated fires only when the user picks an entry. The clearing and refilling in
    // _aggiorna_menu therefore does not come back through _cambia_sat and start a calculation for
    // each change.
    connect(var_sat, &QComboBox::activated, this, [this](int i) { _cambia_sat(var_sat->itemText(i)); });
    r2->addWidget(var_sat);
    auto* scegli = new QPushButton(QStringLiteral("Scegli…"), this);
    scegli->setObjectName(QStringLiteral("btn_scegli"));
    scegli->setFixedWidth(70);
    connect(scegli, &QPushButton::clicked, this, &SatellitiDialog::_apri_selezione);
    r2->addWidget(scegli);
    r2->addStretch(1);
    destra->addLayout(r2);

    auto* box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    auto* bl = new QVBoxLayout(box);
    lbl_live = new QLabel(QStringLiteral("Posizione live: —"), box);
    lbl_live->setObjectName(QStringLiteral("lbl_live"));
    lbl_live->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbl_live->setStyleSheet(QStringLiteral("color: %1; font-size: 13pt;").arg(TXT));
    lbl_live->setTextFormat(Qt::PlainText);
    bl->addWidget(lbl_live);
    destra->addWidget(box);

    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tree_passaggi"));
    tree->setColumnCount(4);
    tree->setHeaderLabels({QStringLiteral("Inizio (AOS)"), QStringLiteral("Durata"), QStringLiteral("El. max"),
                           QStringLiteral("Antenna")});
    tree->setRootIsDecorated(false);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int larghezze[] = {130, 70, 70, 120};
    for (int c = 0; c < 4; ++c) {
        tree->setColumnWidth(c, larghezze[c]);
        tree->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    tree->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: #152238; color: %1; border: none; }"
        "QTreeWidget::item { height: 24px; }"
        "QTreeWidget::item:selected { background: #2a3aa0; color: #ffffff; }"
        "QHeaderView::section { background: #233046; color: %1; border: none; font-family: 'Segoe UI';"
        " font-size: 10pt; font-weight: bold; padding: 3px; }")
                            .arg(TXT));
    destra->addWidget(tree, 1);

    lbl_stato = new QLabel(this);
    lbl_stato->setObjectName(QStringLiteral("lbl_stato"));
    lbl_stato->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbl_stato->setStyleSheet(QStringLiteral("color: %1;").arg(MUT));
    lbl_stato->setWordWrap(true);
    lbl_stato->setTextFormat(Qt::PlainText);
    destra->addWidget(lbl_stato);

    riga->addLayout(sinistra, 3);
    riga->addLayout(destra, 2);

    m_live = new QTimer(this);
    // The timer is single-shot and re-armed after each update, so a slow update delays the next
    // tick instead of letting ticks queue up behind it. A tick that finds _live_on false does not
    // re-arm, which ends the chain.
    m_live->setSingleShot(true);
    connect(m_live, &QTimer::timeout, this, [this] {
        if (!_live_on)
            return;
        _aggiorna_live();
        m_live->start(intervallo_live_ms);
    });
}

void SatellitiDialog::_stile_scuro()
{
    // Each window styles its own tables, so the shared table theme needs no switch here.
    setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { color: %2; }").arg(BG, TXT));
}

QString SatellitiDialog::_file_sel() const
{
    return QDir(CACHE_DIR()).filePath(QStringLiteral("satelliti_scelti.txt"));
}

QSet<QString> SatellitiDialog::_carica_selezione() const
{
    // One name per line; blank lines are skipped, surrounding spaces are trimmed, and the set
    // merges duplicates.
    QSet<QString> out;
    QFile f(_file_sel());
    if (f.open(QIODevice::ReadOnly))
        for (const QString& r : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (!r.trimmed().isEmpty())
                out.insert(r.trimmed());
    // A missing file, an unreadable one and one without names all give the favourites. A selection
    // saved with nothing ticked therefore comes back as the favourites when the window is next
    // opened.
    if (out.isEmpty())
        out = QSet<QString>(satellite::SAT_PREFERITI.begin(), satellite::SAT_PREFERITI.end());
    return out;
}

void SatellitiDialog::_salva_selezione() const
{
    QDir().mkpath(CACHE_DIR());
    // QSaveFile writes to a temporary file and replaces the old one only at commit, so an
    // interrupted write leaves the previous selection intact. If opening fails, the new selection
    // lasts only as long as this window.
    QSaveFile f(_file_sel());
    if (!f.open(QIODevice::WriteOnly))
        return;
    // A QSet has no stable order; sorting makes the same selection give the same file.
    f.write(ordinati(_selezionati.values()).join(u'\n').toUtf8());
    f.commit();
}

QString SatellitiDialog::_locatore_operatore() const
{
    if (m_app.profilo_attivo) {
        if (const auto p = m_app.profilo_attivo(); p && p->is_object()) {
            // The keys are tried in this order and the first non-blank string wins: a blank
            // "locator" followed by "my_gridsquare" set to "jn35tw" gives "JN35TW". Values of
            // another type are skipped, because get<std::string> would throw on them.
            for (const char* k : {"locator", "my_gridsquare", "gridsquare", "grid"}) {
                const auto it = p->find(k);
                if (it != p->end() && it->is_string()) {
                    const QString v = QString::fromStdString(it->get<std::string>()).trimmed();
                    if (!v.isEmpty())
                        return v.toUpper();
                }
            }
        }
    }
    // Reached only when the profile gave no locator; the free text of the details entry is then
    // searched for one.
    if (m_app.entry_details)
        return estrai_locator_da_testo(m_app.entry_details()).toUpper();
    return {};
}

std::optional<std::pair<double, double>> SatellitiDialog::_coord() const
{
    // The null test serves the first drawing, which costruisci asks for before this box has been
    // created. An empty or unreadable locator gives no value, and callers take that as having no
    // observer.
    const QString loc = var_loc ? var_loc->text().trimmed().toUpper() : QString();
    if (loc.isEmpty())
        return std::nullopt;
    const auto ll = locator_to_latlon(loc);
    if (!ll)
        return std::nullopt;
    return std::make_pair(ll->lat, ll->lon);
}

void SatellitiDialog::_carica_e_calcola()
{
    // One load at a time: a call made while a job is running is ignored and starts no second
    // download into the same cache folder.
    if (m_lavoro_tle.in_corso())
        return;
    lbl_stato->setText(QStringLiteral("Scarico TLE…"));
    struct Caricate {
        satellite::InsiemeSatelliti sats;
        QString stato;
    };
    // Sources and folder are copied on the UI thread, so the worker's lambda captures values and
    // does not need the dialog.
    const satellite::FontiTle fonti = m_app.fonti;
    const QString cartella = CACHE_DIR();
    // The worker touches no widget: the result crosses to the UI thread with the job, which
    // drops it when the window has gone.
    m_lavoro_tle.avvia<Caricate>(
        [http = m_http_tle, fonti, cartella] {
            satellite::EsitoTle esito;
            // Whatever scarica_tle throws is turned into status text here instead of leaving the
            // worker. The loading step still runs afterwards, and the message travels with its
            // result to the status line.
            try {
                esito = satellite::scarica_tle(cartella, 6, fonti, http.get());
            } catch (...) {
                esito.stato = QStringLiteral("Impossibile scaricare le TLE: cartella della cache non utilizzabile");
            }
            return Caricate{satellite::carica_satelliti(esito.path), esito.stato};
        },
        [this](Caricate c) { _consegna(c.sats, c.stato); }, [http = m_http_tle] { http->annulla(); });
}

// The order matters: the menu is built from the new set and may change the active satellite, and
// _calcola then works on that satellite.
void SatellitiDialog::_consegna(const satellite::InsiemeSatelliti& sats, const QString& stato)
{
    _sats = sats;
    _aggiorna_menu();
    _calcola(stato);
}

void SatellitiDialog::_aggiorna_menu()
{
    // The menu offers the ticked names that the loaded set really contains. If there are none it
    // falls back to the first 30 names in sorted order, and with an empty set to a lone dash.
    QStringList valori;
    for (const QString& n : _sats.nomi())
        if (_selezionati.contains(n))
            valori.append(n);
    valori = ordinati(valori);
    if (valori.isEmpty())
        valori = ordinati(_sats.nomi()).mid(0, 30);
    if (valori.isEmpty())
        valori = {QStringLiteral("—")};
    // The shown name must be read before clear() wipes it. If it is still on offer it stays
    // selected; otherwise the first entry becomes both the shown and the active satellite, so that
    // the menu and the table keep speaking of the same one.
    const QString attuale = var_sat->currentText();
    var_sat->clear();
    var_sat->addItems(valori);
    if (valori.contains(attuale)) {
        var_sat->setCurrentText(attuale);
    } else {
        var_sat->setCurrentIndex(0);
        _sat_corrente = valori.first();
    }
}

std::optional<QString> SatellitiDialog::nome_attivo() const
{
    // Until a satellite has been picked or assigned, the text shown in the menu stands in for it.
    return _sat_corrente ? _sat_corrente : std::optional<QString>(var_sat->currentText());
}

void SatellitiDialog::_calcola(const QString& stato)
{
    // Without a valid locator only the status line changes: the table, the map and the live timer
    // stay as the last calculation left them.
    const auto c = _coord();
    if (!c) {
        lbl_stato->setText(QStringLiteral("Inserisci un locatore valido (es. JN35TW)"));
        return;
    }
    const QString nome = nome_attivo().value_or(QString());
    // The search is limited to the active satellite when the set knows it. A name that is not in
    // the set, such as the menu's dash, leaves the limit unset.
    std::optional<QSet<QString>> solo;
    if (_sats.contains(nome))
        solo = QSet<QString>{nome};
    _passaggi = satellite::prossimi_passaggi(_sats, c->first, c->second, 0.0, var_ore->currentText().toDouble(),
                                             var_elev->currentText().toDouble(), solo);
    tree->clear();
    for (const satellite::Passaggio& p : _passaggi) {
        // A pass without a maximum elevation counts as 0, so it shows 0° and gets no highlight.
        const double el = p.el_max.value_or(0.0);
        auto* it = new QTreeWidgetItem(tree);
        it->setText(0, p.aos.toLocalTime().toString(QStringLiteral("dd/MM HH:mm")));
        it->setText(1, intero(p.durata_min) + QStringLiteral(" min"));
        it->setText(2, intero(el) + QStringLiteral("°"));
        it->setText(3, satellite::punto_cardinale(p.az_aos) + QStringLiteral("→") + satellite::punto_cardinale(p.az_los));
        // The tag follows the same limits as the colours below: 52° is "top", 30° is "buono", 12°
        // has neither. The unrounded value is tested, so a pass of 44.8° reads 45° in the table
        // and is still "buono".
        const char* tag = el >= 45 ? "top" : el >= 25 ? "buono" : "";
        it->setData(0, Qt::UserRole, QString::fromLatin1(tag));
        for (int col = 0; col < 4; ++col) {
            it->setTextAlignment(col, Qt::AlignCenter);
            if (el >= 45) {
                it->setBackground(col, QColor("#1e3a1e"));
                it->setForeground(col, QColor("#c8f7c8"));
            } else if (el >= 25) {
                it->setBackground(col, QColor("#233046"));
                it->setForeground(col, QColor("#e9eef7"));
            }
        }
    }
    lbl_stato->setText(QStringLiteral("%1: %2 passaggi · %3 sat in memoria · %4")
                           .arg(nome)
                           .arg(_passaggi.size())
                           .arg(_sats.size())
                           .arg(stato));
    // The previous satellite's dot and footprint are cleared first. If the live update then finds
    // no position, the map shows the observer alone and not a stale satellite.
    _disegna_base();
    _avvia_live();
}

void SatellitiDialog::_cambia_sat(const QString& nome)
{
    _sat_corrente = nome;
    _calcola();
}

void SatellitiDialog::_disegna_base()
{
    mappa->footprint.clear();
    mappa->sat.reset();
    mappa->etichetta.clear();
    mappa->osservatore.reset();
    // _coord gives latitude first and the map wants longitude first: latitude 45, longitude 7
    // becomes the point (7, 45).
    if (const auto c = _coord())
        mappa->osservatore = QPointF(c->second, c->first);
    mappa->update();
}

void SatellitiDialog::_avvia_live()
{
    // A pending tick is dropped and one update runs at once, so a newly chosen satellite appears
    // without waiting for an interval. Calling this again restarts the single timer and does not
    // add a second one.
    m_live->stop();
    _live_on = true;
    _aggiorna_live();
    m_live->start(intervallo_live_ms);
}

void SatellitiDialog::_aggiorna_live()
{
    // Counts every call, including those that return early below.
    ++tick_live;
    const QString nome = nome_attivo().value_or(QString());
    const auto c = _coord();
    // An early return leaves the last text and map in place. The caller re-arms the timer all the
    // same, so the display resumes by itself once the locator is valid again.
    if (!_sats.contains(nome) || !c)
        return;
    const satellite::Modello m = _sats.value(nome);
    const auto sp = satellite::subpoint(m, adesso().toUTC());
    if (!sp)
        return;
    const double raggio = satellite::raggio_footprint_km(sp->alt_km);
    mappa->footprint = _spezza(satellite::cerchio_footprint(sp->lat, sp->lon, raggio, 120));
    mappa->sat = QPointF(sp->lon, sp->lat);
    mappa->etichetta = nome;
    // The view from the observer is a separate result: when it is missing, the text keeps its last
    // values while the dot and footprint still move.
    if (const auto v = satellite::posizione_attuale(m, c->first, c->second)) {
        // Each piece is filled in before the pieces are joined, so the %1 markers can start afresh
        // on each line. "Visibile ora" asks only for an elevation above 0 and ignores the minimum
        // chosen for the table: at 4° it says SI even with El.min at 10.
        lbl_live->setText(
            QStringLiteral("Posizione live (%1)\n").arg(adesso().toLocalTime().toString(QStringLiteral("HH:mm:ss"))) +
            QStringLiteral("Sub-point: lat %1°  lon %2°   alt %3 km\n")
                .arg(QString::number(sp->lat, 'f', 1), QString::number(sp->lon, 'f', 1), intero(sp->alt_km)) +
            QStringLiteral("Da te:  El %1°   Az %2° %3   Dist %4 km\n")
                .arg(QString::number(v->elevazione, 'f', 1), intero(v->azimut), satellite::punto_cardinale(v->azimut),
                     intero(v->distanza_km)) +
            QStringLiteral("Visibile ora: %1   ·   Footprint %2 km")
                .arg(v->elevazione > 0 ? QStringLiteral("SI ✓") : QStringLiteral("no"), intero(raggio)));
    }
    lbl_map->setText(nome + QStringLiteral(" — posizione in tempo reale"));
    mappa->update();
}

QList<QList<QPointF>> SatellitiDialog::_spezza(const QList<std::pair<double, double>>& anello)
{
    QList<QList<QPointF>> out;
    for (qsizetype i = 0; i < anello.size(); ++i) {
        const auto& [lat, lon] = anello[i];
        // A ring that crosses the 180° meridian jumps from, say, 179 to -179, a difference of 358,
        // and a single polyline would draw that as a line across the whole map. A new segment
        // starts there instead. The first point always opens one, so last() is valid below, and an
        // empty ring gives an empty list.
        if (i == 0 || std::fabs(lon - anello[i - 1].second) > 180.0)
            out.append(QList<QPointF>{});
        out.last().append(QPointF(lon, lat));
    }
    return out;
}

void SatellitiDialog::_apri_selezione()
{
    // Before any set has loaded there are no names to list, so the favourites are offered and a
    // choice can already be made.
    const QStringList nomi = _sats.isEmpty() ? satellite::SAT_PREFERITI : ordinati(_sats.nomi());
    auto* d = new QDialog(this);
    _dlg_sel = d;
    d->setObjectName(QStringLiteral("dlg_scegli"));
    d->setWindowTitle(QStringLiteral("Scegli i satelliti"));
    solo_principale_predefinito(d, "btn_ok");
    d->setWindowModality(Qt::ApplicationModal);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->resize(380, 520);
    auto* l = new QVBoxLayout(d);
    auto* titolo = new QLabel(QStringLiteral("Spunta i satelliti da seguire"), d);
    titolo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
    l->addWidget(titolo);
    auto* bottoni = new QHBoxLayout;
    auto pulsante = [&](const char* testo, const char* nome, int larghezza) {
        auto* b = new QPushButton(QString::fromUtf8(testo), d);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFixedWidth(larghezza);
        bottoni->addWidget(b);
        return b;
    };
    QPushButton* tutti = pulsante("Tutti", "btn_tutti", 70);
    QPushButton* nessuno = pulsante("Nessuno", "btn_nessuno", 80);
    QPushButton* preferiti = pulsante("Preferiti", "btn_preferiti", 90);
    bottoni->addStretch(1);
    l->addLayout(bottoni);
    auto* area = new QScrollArea(d);
    area->setFixedSize(340, 380);
    area->setWidgetResizable(true);
    auto* lista = new QWidget(area);
    auto* ll = new QVBoxLayout(lista);
    // The buttons' handlers below capture this list by value, because they run after this method
    // has returned. The boxes themselves belong to the dialog.
    QList<QCheckBox*> caselle;
    for (const QString& n : nomi) {
        auto* c = new QCheckBox(n, lista);
        c->setObjectName(QStringLiteral("sel:") + n);
        c->setChecked(_selezionati.contains(n));
        ll->addWidget(c);
        caselle.append(c);
    }
    ll->addStretch(1);
    area->setWidget(lista);
    l->addWidget(area);
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("btn_ok"));
    l->addWidget(ok, 0, Qt::AlignCenter);

    connect(tutti, &QPushButton::clicked, d, [caselle] {
        for (QCheckBox* c : caselle)
            c->setChecked(true);
    });
    connect(nessuno, &QPushButton::clicked, d, [caselle] {
        for (QCheckBox* c : caselle)
            c->setChecked(false);
    });
    connect(preferiti, &QPushButton::clicked, d, [caselle] {
        for (QCheckBox* c : caselle)
            c->setChecked(satellite::SAT_PREFERITI.contains(c->text()));
    });
    connect(ok, &QPushButton::clicked, this, [this, d, caselle] {
        // The selection is rebuilt from the boxes shown, so a saved name that was not on the list
        // drops out. Closing the dialog in another way leaves the selection as it was.
        _selezionati.clear();
        for (QCheckBox* c : caselle)
            if (c->isChecked())
                _selezionati.insert(c->text());
        _salva_selezione();
        // Closing deletes the dialog through the event loop and not on the spot, so the button
        // whose click is being handled still exists. The menu is rebuilt before the calculation
        // because the active satellite may no longer be ticked.
        d->close();
        _aggiorna_menu();
        _calcola();
    });
    // show() returns at once; the choice is handled later, in the OK handler above.
    d->show();
}

void SatellitiDialog::_chiudi()
{
    // A download under way ends now; its result is dropped with the window.
    m_http_tle->annulla();
    // The flag and the stop together end the live chain, so no tick works on the window between
    // hiding it and its deletion by the event loop.
    _live_on = false;
    if (m_live)
        m_live->stop();
    hide();
    deleteLater();
}

void SatellitiDialog::closeEvent(QCloseEvent* e)
{
    // The event is refused because _chiudi hides and deletes the window itself; the close box thus
    // takes the same path as the Chiudi button, including the end of the download.
    e->ignore();
    _chiudi();
}

} // namespace ludrano
