/*
 * Runs a DX cluster window: it connects to a chosen server, receives spots, filters them and lists
 * them newest on top. The link and the window share one spot queue; a timer drains it, each batch
 * passes the band, mode and callsign filters, is checked against the prefixes already in the log,
 * and reaches the table model, or waits while the view cannot take rows. Servers and options are
 * loaded from the profile before the widgets are filled, and the timer starts last, so the first
 * batch meets a finished window. Row actions work on copies of spots, because rows keep moving
 * under the pointer, and reach the radio and the log through callbacks that may be unset.
 */
#include "gui/dialogs/dxcluster_window.h"

#include "config.h"
#include "gui/prompts.h"
#include "gui/righe_in_cima.h"
#include "gui/stile.h"
#include "utils/bandplan.h"
#include "gui/tasti_finestra.h"
#include "gui/tema.h"
#include "gui/widgets/etichetta_ridotta.h"
#include "platform/suono.h"
#include "radio/radio_su_thread.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>

namespace ludrano {

namespace {

using Ordered = nlohmann::ordered_json;

// Button faces, each followed by the shade used under the pointer; pulsante takes them as such a
// pair.
const Coppia kPulsanteGrigio = uguale("#4A5568");
const Coppia kPulsanteGrigioHover = uguale("#2D3748");
const Coppia kBlu = uguale("#2B6CB0");
const Coppia kBluHover = uguale("#1A4480");
const Coppia kVerde = uguale("#276749");
const Coppia kVerdeHover = uguale("#2F855A");
const Coppia kAnnulla = uguale("#718096");
const Coppia kAnnullaHover = uguale("#4A5568");

// The names must equal a spot's band text exactly, as ModelloSpot looks them up by that text. A
// band that is not listed gets no colour of its own.
const char* const kColoriBanda[][2] = {
    {"160M", "#9F7AEA"}, {"80M", "#B794F4"}, {"60M", "#805AD5"}, {"40M", "#4299E1"}, {"30M", "#63B3ED"},
    {"20M", "#48BB78"},  {"17M", "#68D391"}, {"15M", "#F6AD55"}, {"12M", "#ED8936"}, {"10M", "#FC8181"},
    {"6M", "#F56565"},   {"2M", "#E53E3E"},  {"70CM", "#C53030"}, {"23CM", "#9B2C2C"},
};

// Row colours for a possible new DXCC. The background shows on each marked row, the text colour
// just on rows whose band has no entry in kColoriBanda.
const QColor kSfondoNuovo(QStringLiteral("#2D3A1F"));
const QColor kTestoNuovo(QStringLiteral("#9AE6B4"));

// For short texts given in place instead of by key: any language other than "EN" gets the Italian
// one. Both literals are read as UTF-8.
QString testo_lingua(const char* it, const char* en)
{
    return QString::fromUtf8(lingua() == u"EN" ? en : it);
}

// Plain text is forced because some labels show data received from the cluster: a "<" in a spot
// must appear as it is and not be read as markup. An empty style sheet leaves the inherited look.
QLabel* etichetta(const QString& testo, QWidget* parent, const QString& foglio = {})
{
    auto* l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    if (!foglio.isEmpty())
        l->setStyleSheet(foglio);
    return l;
}

// A width of 0 leaves the width to the layout, which is how the main dialog buttons stretch across
// their row. The object name is also what solo_principale_predefinito is given to pick a dialog's
// main button.
QPushButton* pulsante(const QString& testo, QWidget* parent, const char* nome, Coppia faccia, Coppia hover,
                      int larghezza = 0)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setStyleSheet(foglio_pulsante(tema_scuro(), faccia, hover, kBianco, 11));
    b->setFixedHeight(28);
    if (larghezza > 0)
        b->setFixedWidth(larghezza);
    return b;
}

QLineEdit* campo(QWidget* parent, const char* nome, const QString& segnaposto)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setPlaceholderText(segnaposto);
    return e;
}

// A string comes back without its quotes; another kind of value comes back as its JSON text, so
// the number 8000 gives "8000".
QString testo_json(const Ordered& v)
{
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// A whole number written as text: an optional sign and decimal digits, blanks around allowed.
std::optional<qint64> intero_da_testo(const QString& testo)
{
    // The sign is skipped for the digit check alone: "+8000" starts its digits at index 1, while a
    // lone "+" has size 1, not more than 1, and is refused like an empty text.
    const QString t = testo.trimmed();
    const qsizetype cifre_da = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    if (t.size() <= cifre_da)
        return std::nullopt;
    // Compared with the ASCII digits, so "80 00", "80.5" and digits of other scripts are refused
    // before the conversion.
    for (qsizetype i = cifre_da; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return std::nullopt;
    // Digits alone do not make the number fit: a value beyond 64 bits leaves ok false and gives no
    // result, never a clipped number.
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// A port as the profile may hold it: a whole number, or a text that reads as one.
std::optional<qint64> intero_json(const Ordered& v)
{
    // The library counts unsigned values as integers too, so one above INT64_MAX is kept out here;
    // it matches none of the later cases and ends as no value.
    if (v.is_number_integer() && (!v.is_number_unsigned() || v.get<std::uint64_t>() <= INT64_MAX))
        return v.get<qint64>();
    // 8000.0 is taken as 8000, 8000.5 is refused. The 9e18 bound stays under the largest qint64,
    // about 9.22e18, because casting a double out of range is undefined.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (v.is_string())
        return intero_da_testo(testo_json(v));
    return std::nullopt;
}

// Truth of a stored option value: false for false, null, zero and empty texts or lists.
bool verita(const Ordered& v)
{
    // A boolean is its own answer; the other kinds are judged below, so a profile holding 1 or 0
    // in place of true or false still loads.
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0.0;
    // The library's empty() is false for any string, even "", so strings need the second test on
    // their content. The text "false" is not empty and therefore counts as true.
    if (v.is_string() || v.is_array() || v.is_object())
        return !v.empty() && !(v.is_string() && v.get_ref<const std::string&>().empty());
    return false;
}

// One element of a shell-style pattern.
struct Elemento {
    // The kind decides which fields matter: c is read for Carattere, negato and intervalli for
    // Insieme, and none of them for Uno and Stella.
    enum Tipo { Carattere, Uno, Stella, Insieme } tipo;
    QChar c;
    bool negato = false;
    QList<std::pair<QChar, QChar>> intervalli;

    // Tests exactly one character. Stella answers false because a run has no fixed length;
    // glob_intero must handle it before asking here.
    bool accetta(QChar x) const
    {
        switch (tipo) {
        case Carattere:
            return x == c;
        case Uno:
            return true;
        case Insieme: {
            // The final comparison flips the answer for a complement: for "[!A-C]" and B, dentro
            // and negato are both true, so B is refused, while D gives false against true and is
            // accepted.
            bool dentro = false;
            for (const auto& [da, a] : intervalli)
                dentro = dentro || (x >= da && x <= a);
            return dentro != negato;
        }
        case Stella:
            break;
        }
        return false;
    }
};

// fnmatch's rules: "*" any run, "?" one character, "[...]" a set ("[!...]" its complement,
// "a-z" ranges, a "]" first is literal); a "[" without its "]" is an ordinary character.
// Written here because Qt 6.4's wildcard conversion stops "*" at "/".
std::vector<Elemento> compila_glob(const QString& p)
{
    std::vector<Elemento> out;
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c == u'*') {
            // Neighbouring stars mean the same as one, so "**" is stored as a single element and
            // the matcher has fewer restarts to try.
            if (out.empty() || out.back().tipo != Elemento::Stella)
                out.push_back({Elemento::Stella, {}, false, {}});
        } else if (c == u'?') {
            out.push_back({Elemento::Uno, {}, false, {}});
        } else if (c == u'[') {
            // Looks for the closing bracket first. A "!" and then a "]" in first place are stepped
            // over, so "[]A]" is a set holding "]" and "A" and does not end at its second
            // character.
            qsizetype j = i + 1;
            if (j < n && p[j] == u'!')
                ++j;
            if (j < n && p[j] == u']')
                ++j;
            while (j < n && p[j] != u']')
                ++j;
            // No closing bracket: the "[" is stored as itself and i stays put, so the characters
            // after it are read again as ordinary pattern text.
            if (j >= n) {
                out.push_back({Elemento::Carattere, c, false, {}});
                continue;
            }
            Elemento e{Elemento::Insieme, {}, false, {}};
            // With "[!A-C]" at i = 0, j is 5; the "!" moves k to 2, A-C is read as one range, and
            // k lands on 5, which ends the loop.
            qsizetype k = i + 1;
            if (p[k] == u'!') {
                e.negato = true;
                ++k;
            }
            while (k < j) {
                // The end of a range must lie before the closing bracket. In "[A-]" j is 3 and k +
                // 2 is 3, so A and "-" are stored as two single characters.
                if (k + 2 < j && p[k + 1] == u'-') {
                    // A reversed range such as "Z-A" adds nothing, yet its three characters are
                    // consumed, so its parts do not turn into single members.
                    if (p[k] <= p[k + 2])
                        e.intervalli.append({p[k], p[k + 2]});
                    k += 3;
                } else {
                    e.intervalli.append({p[k], p[k]});
                    ++k;
                }
            }
            out.push_back(std::move(e));
            // Leaves i on the "]"; the loop's own increment then steps past it.
            i = j;
        } else {
            out.push_back({Elemento::Carattere, c, false, {}});
        }
    }
    return out;
}

// The whole text against the whole pattern, going back to the last "*" on a mismatch.
bool glob_intero(const std::vector<Elemento>& pat, const QString& s)
{
    // pi and si are the next pattern element and the next character. stella remembers the last
    // star met, and ripresa the text position from which the elements after that star are being
    // tried.
    std::size_t pi = 0;
    qsizetype si = 0;
    std::optional<std::size_t> stella;
    qsizetype ripresa = 0;
    while (si < s.size()) {
        if (pi < pat.size() && pat[pi].tipo == Elemento::Stella) {
            // A star first stands for an empty run. Remembering the latest one is enough: what
            // came before it has already matched, and the later star can absorb whatever an
            // earlier one could have taken.
            stella = pi++;
            ripresa = si;
        } else if (pi < pat.size() && pat[pi].accetta(s[si])) {
            ++pi;
            ++si;
        } else if (stella) {
            // The star takes one more character and the rest is tried again. For "*W1" and "W2W1",
            // the W fits, "1" fails on "2", and restarts at 1 and then 2 find the final "W1".
            pi = *stella + 1;
            si = ++ripresa;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern must be stars, which may stand for
    // nothing: "IK*" accepts "IK", but "IK?" does not.
    while (pi < pat.size() && pat[pi].tipo == Elemento::Stella)
        ++pi;
    return pi == pat.size();
}

// A callsign filter: comma-separated parts, each a shell pattern (with "*" or "?") or the
// beginning of a callsign. Built once for a batch of spots.
class FiltroCall {
public:
    // Blanks around parts are dropped and letters raised, and empty parts are skipped, since each
    // callsign starts with an empty text and "IK,,F" would accept everything. Brackets alone do
    // not make a pattern: without "*" or "?" the part is a literal beginning.
    explicit FiltroCall(const QString& filtro)
    {
        for (const QString& parte : filtro.split(u',')) {
            const QString p = parte.trimmed().toUpper();
            if (p.isEmpty())
                continue;
            if (p.contains(u'*') || p.contains(u'?'))
                m_glob.push_back(compila_glob(p));
            else
                m_inizi.append(p);
        }
    }

    // One matching part is enough. With no parts at all the answer is false, so a caller for whom
    // an empty filter means "no filter" must test for that itself, as mostra_blocco does.
    bool accetta(const QString& call) const
    {
        const QString c = call.toUpper();
        for (const QString& inizio : m_inizi)
            if (c.startsWith(inizio))
                return true;
        for (const auto& g : m_glob)
            if (glob_intero(g, c))
                return true;
        return false;
    }

private:
    QStringList m_inizi;
    std::vector<std::vector<Elemento>> m_glob;
};

// Small letters are not accepted, so the caller must raise the text first, as _prefisso does.
bool lettera_o_cifra(QChar c)
{
    return (c >= u'A' && c <= u'Z') || c.isDigit();
}

// The pop-up for a possible new DXCC: fades in, stays, fades out, and goes at a click.
class ToastDxcc final : public QWidget {
public:
    // Builds, places and shows itself, so creating the object is all a caller does. passo_ms is
    // the time between two opacity steps and sosta_ms the stay at full opacity.
    ToastDxcc(QWidget* parent, const Spot& s, const QString& pfx, int passo_ms, int sosta_ms)
        : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_sosta_ms(sosta_ms)
    {
        setObjectName(QStringLiteral("toast_dxcc"));
        // Closing is what frees the toast, whether by a click or at the end of the fade, so nobody
        // should keep a plain pointer to it.
        setAttribute(Qt::WA_DeleteOnClose);
        // Set before show(), so the window does not flash at full opacity ahead of the first step.
        setWindowOpacity(0.0);
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        auto* cornice = new QFrame(this);
        cornice->setObjectName(QStringLiteral("cornice"));
        // The selector names the frame because the labels inside are QFrames too; without it they
        // would each draw the border.
        cornice->setStyleSheet(QStringLiteral("QFrame#cornice{background:#1A3A2A;border:2px solid #48BB78;}"));
        lay->addWidget(cornice);
        auto* righe = new QVBoxLayout(cornice);
        righe->setContentsMargins(12, 8, 12, 8);
        righe->setSpacing(2);
        const auto riga = [&](const QString& testo, const char* foglio) {
            righe->addWidget(etichetta(testo, cornice, QString::fromLatin1(foglio)), 0, Qt::AlignLeft);
        };
        riga(T("dxc_toast_titolo"), "color:#9AE6B4;font-family:Arial;font-size:11pt;font-weight:bold;");
        riga(s.dx + QStringLiteral("  ·  ") + s.banda + QStringLiteral("  ") + s.modo,
             "color:#F0FFF4;font-family:Consolas,monospace;font-size:13pt;font-weight:bold;");
        riga(s.freq + QStringLiteral(" kHz  ·  ") + T("dxc_toast_prefisso") + u' ' + pfx,
             "color:#C6F6D5;font-family:Arial;font-size:9pt;");
        // The size must be settled before the position is worked out from it. On a 1920 by 1080
        // screen a toast of 260 by 90 lands at 1630, 930: 30 pixels from the right edge and 60
        // from the bottom.
        adjustSize();
        if (const QScreen* schermo = screen()) {
            const QRect g = schermo->geometry();
            move(g.x() + g.width() - width() - 30, g.y() + g.height() - height() - 60);
        }
        m_passo.setInterval(passo_ms);
        connect(&m_passo, &QTimer::timeout, this, [this] { passo(); });
        m_passo.start();
        show();
    }

protected:
    void mousePressEvent(QMouseEvent*) override { close(); }

private:
    // +0.12 a step up to 1.0, a stay, then -0.08 a step down to 0.
    void passo()
    {
        if (m_entrata) {
            // Eight steps reach 0.96 and the ninth would give 1.08, so min() stops it at exactly
            // 1.0, the value the next test waits for.
            m_opacita = std::min(1.0, m_opacita + 0.12);
            setWindowOpacity(m_opacita);
            if (m_opacita >= 1.0) {
                m_entrata = false;
                m_passo.stop();
                // The step timer rests during the stay, and the next tick after it takes the
                // fading branch. Passing this as context drops the call if a click has already
                // closed and deleted the toast.
                QTimer::singleShot(m_sosta_ms, this, [this] { m_passo.start(); });
            }
            return;
        }
        // From 1.0, twelve steps leave about 0.04 and the thirteenth goes below zero, which closes
        // the toast before a negative opacity could be set.
        m_opacita -= 0.08;
        if (m_opacita <= 0.0) {
            m_passo.stop();
            close();
            return;
        }
        setWindowOpacity(m_opacita);
    }

    QTimer m_passo;
    int m_sosta_ms;
    double m_opacita = 0.0;
    bool m_entrata = true;
};

} // namespace

// The rows of the spot table, newest first.
class ModelloSpot final : public QAbstractTableModel {
public:
    using Riga = RigaSpot;
    // Gives the marks of a row as texts, such as "b_20M" and "nuovo_dxcc", so they can be read
    // without comparing colours.
    static constexpr int RuoloMarchi = Qt::UserRole;

    explicit ModelloSpot(QObject* parent) : QAbstractTableModel(parent)
    {
        // Read once, when the model is made. Their order is the column order that valore() and the
        // fixed count of 7 in columnCount() rely on.
        m_titoli = {T("dxc_col_utc"),   T("dxc_col_dx"),      T("dxc_col_freq"),     T("dxc_col_banda"),
                    T("dxc_col_modo"),  T("dxc_col_spotter"), T("dxc_col_commento")};
        for (const auto& [banda, colore] : kColoriBanda)
            m_colori.insert(QString::fromLatin1(banda), QColor(QString::fromLatin1(colore)));
    }

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(m_righe.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 7; }

    QVariant data(const QModelIndex& i, int ruolo) const override
    {
        if (!i.isValid() || i.row() >= rowCount())
            return {};
        const Riga& r = m_righe[static_cast<std::size_t>(i.row())];
        switch (ruolo) {
        case Qt::DisplayRole:
            return valore(r.spot, i.column());
        case Qt::ForegroundRole: {
            // The band mark comes first: a marked row keeps its band's colour.
            const auto c = m_colori.constFind(r.spot.banda);
            if (c != m_colori.cend())
                return *c;
            return r.nuovo ? QVariant(kTestoNuovo) : QVariant();
        }
        case Qt::BackgroundRole:
            return r.nuovo ? QVariant(kSfondoNuovo) : QVariant();
        case Qt::TextAlignmentRole: {
            // Time, frequency, band and mode are centred; the two callsign columns and the comment
            // stay at the left.
            const bool centro = i.column() == 0 || (i.column() >= 2 && i.column() <= 4);
            return static_cast<int>(Qt::AlignVCenter | (centro ? Qt::AlignHCenter : Qt::AlignLeft));
        }
        case RuoloMarchi: {
            QStringList m{QStringLiteral("b_") + r.spot.banda};
            if (r.nuovo)
                m.append(QStringLiteral("nuovo_dxcc"));
            return m;
        }
        default:
            return {};
        }
    }

    QVariant headerData(int sezione, Qt::Orientation o, int ruolo) const override
    {
        if (o == Qt::Horizontal && ruolo == Qt::DisplayRole && sezione >= 0 && sezione < m_titoli.size())
            return m_titoli[sezione];
        return {};
    }

    // Each new row goes on top of the one before it, so the last ends first; only the
    // newest `massimo` rows stay.
    void in_cima(std::vector<Riga> nuove, int massimo)
    {
        // An empty batch would announce rows 0 to -1, a range the model interface does not allow.
        if (nuove.empty())
            return;
        // With a limit of 3 and 5 new rows, tenute is 3 and salta 2: the two oldest are never
        // inserted, and the announced range 0 to 2 matches what the loop adds.
        const std::size_t tenute = std::min(nuove.size(), static_cast<std::size_t>(massimo));
        const std::size_t salta = nuove.size() - tenute;
        beginInsertRows({}, 0, static_cast<int>(tenute) - 1);
        for (std::size_t k = salta; k < nuove.size(); ++k)
            m_righe.push_front(std::move(nuove[k]));
        endInsertRows();
        // Old rows leave from the bottom in a step of their own, after the insertion is announced,
        // so selections and persistent indexes are first shifted and then dropped where their row
        // is gone. Until then the model may briefly exceed the limit.
        if (m_righe.size() > static_cast<std::size_t>(massimo)) {
            beginRemoveRows({}, massimo, static_cast<int>(m_righe.size()) - 1);
            m_righe.resize(static_cast<std::size_t>(massimo));
            endRemoveRows();
        }
    }

    void svuota()
    {
        // A reset also invalidates persistent indexes, so a press remembered by the window keeps
        // its spot but no longer points to a row.
        beginResetModel();
        m_righe.clear();
        endResetModel();
    }

    // Does no range check, so r must come from a valid index of this model. The reference holds
    // only until the rows change; copy the spot if it has to outlive that.
    const Riga& riga(int r) const { return m_righe[static_cast<std::size_t>(r)]; }

private:
    static QString valore(const Spot& s, int colonna)
    {
        switch (colonna) {
        case 0: return s.utc;
        case 1: return s.dx;
        case 2: return s.freq;
        case 3: return s.banda;
        case 4: return s.modo;
        case 5: return s.spotter;
        default: return s.commento;
        }
    }

    std::deque<Riga> m_righe;
    QStringList m_titoli;
    QHash<QString, QColor> m_colori;
};

// The built-in servers. The label is the key: a custom server with the same label takes the place
// of the entry here, and the combo box finds its choice again by that text.
const QList<DXClusterWindow::Server>& DXClusterWindow::SERVERS()
{
    static const QList<Server> s = {
        {QStringLiteral("OH2AQ (DX Summit)"), QStringLiteral("dxc.dxsummit.fi"), 8000},
        {QStringLiteral("GB7MBC (DX Spider, UK)"), QStringLiteral("gb7mbc.spoo.org"), 8000},
        {QStringLiteral("DB0SUE (DX Spider, DE)"), QStringLiteral("db0sue.de"), 8000},
        {QStringLiteral("DXFUN (DX Spider)"), QStringLiteral("dxfun.com"), 8000},
        {QStringLiteral("PI4CC (DX Spider, NL)"), QStringLiteral("dxc.pi4cc.nl"), 8000},
        {QStringLiteral("ON0DXK (DX Spider, BE)"), QStringLiteral("on0dxk.dyndns.org"), 8000},
        {QStringLiteral("EA4URE (DX Spider, ES)"), QStringLiteral("ea4ure.com"), 8000},
        {QStringLiteral("HB9ON (DX Spider, CH)"), QStringLiteral("dxc.hb9on.ch"), 8000},
        {QStringLiteral("HAMQTH (DX Cluster)"), QStringLiteral("hamqth.com"), 7300},
        {QStringLiteral("W6CUA (DX Spider, US)"), QStringLiteral("w6cua.no-ip.org"), 7300},
        {QStringLiteral("WW1R (DX Spider, US)"), QStringLiteral("dxc.ww1r.com"), 7300},
        {QStringLiteral("S50CLX (CC Cluster, SI)"), QStringLiteral("s50clx.infrax.si"), 7300},
        {QStringLiteral("IK5PWJ (DX Spider, IT)"), QStringLiteral("ik5pwj.ddns.net"), 7300},
        {QStringLiteral("IZ3MEZ (DX Spider, IT)"), QStringLiteral("iz3mez.ddns.net"), 7300},
        {QStringLiteral("VE7CC (CC Cluster, CA)"), QStringLiteral("dxc.ve7cc.net"), 7300},
        {QStringLiteral("G6NHU (DX Spider, UK)"), QStringLiteral("dxspider.co.uk"), 7300},
        {QStringLiteral("K1TTT (AR-Cluster, US)"), QStringLiteral("dxc.k1ttt.net"), 7373},
        {QStringLiteral("NC7J (AR-Cluster, US)"), QStringLiteral("dxc.nc7j.com"), 7373},
        {QStringLiteral("W3LPL (AR-Cluster, US)"), QStringLiteral("dxc.w3lpl.net"), 7373},
        {QStringLiteral("AI9T (AR-Cluster, US)"), QStringLiteral("dxc.ai9t.com"), 7373},
        {QStringLiteral("K3LR (AR-Cluster, US)"), QStringLiteral("dxc.k3lr.com"), 7373},
        {QStringLiteral("RBN (Reverse Beacon Network)"), QStringLiteral("telnet.reversebeacon.net"), 7000},
        {QStringLiteral("AE5E (DX Spider, US)"), QStringLiteral("dxspots.com"), 9001},
    };
    return s;
}

// Built once from the cluster's band table, in its order; the option boxes follow the same order.
const QStringList& DXClusterWindow::_BANDE_FILTRO()
{
    static const QStringList b = [] {
        QStringList out;
        for (const BandaCluster& banda : BANDE_CLUSTER)
            out.append(banda.nome.toString());
        return out;
    }();
    return b;
}

DXClusterWindow::DXClusterWindow(QWidget* parent, ContestoCluster app_ref, TempiFinestraCluster tempi)
    : QWidget(parent, Qt::Window), m_app(std::move(app_ref)), m_tempi(tempi), m_link(_spot_queue, tempi.link)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The link gets a function, not a value, so it reads the option as it stands at the moment it
    // asks, without being told of each change.
    m_link.imposta_auto_riconnetti([this] { return _auto_riconnetti; });
    connect(&m_link, &DxClusterLink::stato, this, &DXClusterWindow::_ui_stato);
    // A reconnection goes through the same path as the button, so it uses the server and login
    // call that are current then.
    connect(&m_link, &DxClusterLink::riconnetti_ora, this, &DXClusterWindow::_connetti);

    // The order matters: the custom list must be loaded before _ricostruisci_server merges it, and
    // that in turn fills the combo box crea_interfaccia makes. The options come before the timer,
    // so no spot is shown unfiltered.
    _server_custom = _carica_server_custom();
    _carica_opzioni();
    crea_interfaccia();
    _ricostruisci_server();
    _carica_dxcc_log();

    // Started last: a tick needs the table, the filters and the prefixes of the log.
    connect(&m_coda_timer, &QTimer::timeout, this, &DXClusterWindow::_processa_coda);
    m_coda_timer.start(m_tempi.coda_ms);
}

void DXClusterWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Later shows, as after a minimise, must not pull the window to the front again, so the
    // raising is done once.
    if (m_mostrata)
        return;
    m_mostrata = true;
    // Raised at once and again a moment later, when the window manager has placed it.
    raise();
    activateWindow();
    QTimer::singleShot(m_tempi.rialza_ms, this, [this] {
        raise();
        activateWindow();
    });
}

DXClusterWindow::~DXClusterWindow() = default;

// Builds the button row, the status line, the table and the command line, in that order from the
// top. It fills neither the server list nor the table, and it sets the members that later methods
// use without checking.
void DXClusterWindow::crea_interfaccia()
{
    const bool dark = tema_scuro();
    setWindowTitle(T("dxc_titolo"));
    resize(980, 620);
    setMinimumSize(760, 420);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 10, 10, 10);
    lay->setSpacing(8);

    auto* alto = new QHBoxLayout;
    alto->setSpacing(6);
    alto->addWidget(etichetta(T("dxc_server"), this, foglio_etichetta(dark, kTesto, 11)));
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("combo_server"));
    m_server->setFixedWidth(210);
    alto->addWidget(m_server);
    auto* add = pulsante(T("dxc_add_server"), this, "btn_add_server", kPulsanteGrigio, kPulsanteGrigioHover, 80);
    connect(add, &QPushButton::clicked, this, [this] { _aggiungi_server(); });
    alto->addWidget(add);
    m_btn_connetti = pulsante(T("dxc_connetti"), this, "btn_connetti", kVerde, kVerdeHover, 110);
    connect(m_btn_connetti, &QPushButton::clicked, this, &DXClusterWindow::_toggle_connessione);
    alto->addWidget(m_btn_connetti);
    alto->addStretch(1);
    auto* pulisci = pulsante(T("dxc_pulisci"), this, "btn_pulisci", kPulsanteGrigio, kPulsanteGrigioHover, 80);
    connect(pulisci, &QPushButton::clicked, this, &DXClusterWindow::_pulisci);
    alto->addWidget(pulisci);
    m_btn_pausa = pulsante(T("dxc_pausa"), this, "btn_pausa", kPulsanteGrigio, kPulsanteGrigioHover, 80);
    connect(m_btn_pausa, &QPushButton::clicked, this, &DXClusterWindow::_toggle_pausa);
    alto->addWidget(m_btn_pausa);
    auto* invia_spot = pulsante(T("dxc_invia_spot"), this, "btn_invia_spot", kBlu, kBluHover, 110);
    connect(invia_spot, &QPushButton::clicked, this, [this] { _apri_invia_spot(); });
    alto->addWidget(invia_spot);
    auto* opzioni = pulsante(T("dxc_opzioni"), this, "btn_opzioni", kPulsanteGrigio, kPulsanteGrigioHover, 100);
    connect(opzioni, &QPushButton::clicked, this, [this] { _apri_menu_opzioni(); });
    alto->addWidget(opzioni);
    lay->addLayout(alto);
    // The status has a line of its own under the buttons, so a failure's reason reads whole
    // and never squeezes the server list; a text longer still is drawn shortened, whole in
    // its tooltip.
    m_lbl_stato = new EtichettaRidotta(T("dxc_disconnesso"), this);
    m_lbl_stato->setStyleSheet(foglio_etichetta(dark, kGrigio, 11));
    m_lbl_stato->setObjectName(QStringLiteral("lbl_stato"));
    lay->addWidget(m_lbl_stato);

    m_modello = new ModelloSpot(this);
    m_tabella = new QTableView(this);
    m_tabella->setObjectName(QStringLiteral("tabella_spot"));
    m_tabella->setModel(m_modello);
    imposta_tabella_scura(m_tabella, 22);
    // One width for each model column, in the model's order, 800 pixels in all; a new column needs
    // a value here and a higher bound in the loop.
    const int larghezze[] = {55, 110, 85, 60, 60, 100, 330};
    for (int c = 0; c < 7; ++c)
        m_tabella->setColumnWidth(c, larghezze[c]);
    // The double-click is taken from the viewport's own events (eventFilter), not from the
    // view's signal, which reports the row under the second press.
    m_tabella->viewport()->installEventFilter(this);
    m_tabella->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is null when the click hit no row. exec() returns once the menu is closed, and
    // deleteLater() frees it after the chosen action has run.
    connect(m_tabella, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* m = _menu_contestuale(pos)) {
            m->exec(m_tabella->viewport()->mapToGlobal(pos));
            m->deleteLater();
        }
    });
    lay->addWidget(m_tabella, 1);

    auto* basso = new QHBoxLayout;
    basso->setSpacing(6);
    basso->addWidget(etichetta(T("dxc_comando"), this, foglio_etichetta(dark, kTesto, 11)));
    m_comando = campo(this, "entry_comando", T("dxc_cmd_ph"));
    connect(m_comando, &QLineEdit::returnPressed, this, &DXClusterWindow::_invia_comando);
    basso->addWidget(m_comando, 1);
    auto* invia = pulsante(T("dxc_invia"), this, "btn_invia", kBlu, kBluHover, 70);
    connect(invia, &QPushButton::clicked, this, &DXClusterWindow::_invia_comando);
    basso->addWidget(invia);
    m_lbl_count = etichetta(QString(), this, foglio_etichetta(dark, kGrigio, 10));
    m_lbl_count->setObjectName(QStringLiteral("lbl_count"));
    basso->addWidget(m_lbl_count);
    lay->addLayout(basso);
    aggiorna_contatore();
    // Never narrower than the top row needs, so the server list keeps its width.
    setMinimumSize(std::max(760, lay->totalMinimumSize().width()), 420);

    esc_chiude(this, [this] { _chiudi(); });
}

// --- the link -------------------------------------------------------------------------------

void DXClusterWindow::_toggle_connessione()
{
    // The link's own state decides, not the button's text, which changes by way of _ui_stato.
    if (m_link.connesso())
        _disconnetti();
    else
        _connetti();
}

void DXClusterWindow::_connetti()
{
    // The index is valid for both lists because _ricostruisci_server fills _tutti_server and the
    // combo box in the same order. An empty box gives -1 and nothing happens.
    const int i = m_server->currentIndex();
    if (i < 0 || i >= _tutti_server.size())
        return;
    const Server srv = _tutti_server[i];
    // A missing callback and a blank call are treated alike: the operator is warned and no
    // connection is tried.
    const QString call = m_app.callsign_login ? m_app.callsign_login().trimmed().toUpper() : QString();
    if (call.isEmpty()) {
        prompts().warning(this, T("dxc_callsign_mancante"), T("dxc_imposta_call"));
        return;
    }
    m_link.connetti(srv.host, srv.porta, call);
}

void DXClusterWindow::_disconnetti()
{
    m_link.disconnetti();
}

void DXClusterWindow::_chiudi()
{
    close();
}

// Any way of closing passes here. The link is cut and the timer stopped before the event is
// accepted, because acceptance leads to the deletion of the window.
void DXClusterWindow::closeEvent(QCloseEvent* e)
{
    m_link.disconnetti();
    m_coda_timer.stop();
    e->accept();
}

void DXClusterWindow::_ui_stato(const StatoCluster& s)
{
    const bool dark = tema_scuro();
    // The bytes are kept in named locals because uguale gets a bare pointer into them; a temporary
    // would be gone before the style sheet is built.
    const QByteArray colore = s.colore.toLatin1();
    const Coppia c = uguale(colore.constData());
    m_lbl_stato->setText(s.testo);
    m_lbl_stato->setStyleSheet(foglio_etichetta(dark, c, 11));
    // A status without a button text leaves the button's face and label as they were; whether it
    // can be pressed is set with each status.
    if (s.pulsante) {
        const QByteArray faccia = s.pulsante_colore.toLatin1();
        const QByteArray hover = s.pulsante_hover.toLatin1();
        m_btn_connetti->setText(*s.pulsante);
        m_btn_connetti->setStyleSheet(
            foglio_pulsante(dark, uguale(faccia.constData()), uguale(hover.constData()), kBianco, 11));
    }
    m_btn_connetti->setEnabled(s.pulsante_attivo);
}

QDialog* DXClusterWindow::_apri_invia_spot()
{
    // Both must hold, a kept connection and a completed one, before the dialog opens. The null
    // result tells the caller that there is no dialog.
    if (!m_link.connessione_tenuta() || !m_link.connesso()) {
        prompts().warning(this, T("dxc_non_connesso"), T("dxc_connetti_prima"));
        return nullptr;
    }
    const bool dark = tema_scuro();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dlg_invia_spot"));
    solo_principale_predefinito(d, "btn_invia");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(T("dxc_spot_titolo"));
    // Modal but shown with show(), so this method returns at once while the dialog blocks input to
    // its parent. The pointer is good until the dialog closes and deletes itself.
    d->setModal(true);
    d->setFixedSize(400, 330);
    auto* lay = new QVBoxLayout(d);
    lay->setContentsMargins(20, 16, 20, 16);
    lay->setSpacing(6);
    lay->addWidget(etichetta(T("dxc_spot_head"), d, foglio_etichetta(dark, kTesto, 13, true)));
    lay->addWidget(etichetta(T("dxc_spot_sub"), d, foglio_etichetta(dark, kGrigio, 10)));
    const auto voce = [&](const char* chiave, const char* nome, const QString& segnaposto) {
        lay->addWidget(etichetta(T(chiave), d, foglio_etichetta(dark, kTesto, 10)));
        QLineEdit* e = campo(d, nome, segnaposto);
        lay->addWidget(e);
        return e;
    };
    QLineEdit* call = voce("dxc_spot_call", "entry_call", T("sb_owner_ph"));
    QLineEdit* freq = voce("dxc_spot_freq", "entry_freq", T("dxc_freq_ph"));
    QLineEdit* commento = voce("dxc_spot_comm", "entry_commento", T("dxc_spot_comm_ph"));
    // The selected row gives a starting value for call and frequency; both fields stay editable,
    // and without a selection they start empty.
    if (const std::optional<Spot> s = spot_selezionato()) {
        call->setText(s->dx);
        freq->setText(s->freq);
    }
    lay->addStretch(1);
    auto* fila = new QHBoxLayout;
    auto* invia = pulsante(T("dxc_spot_invia"), d, "btn_invia", kVerde, kVerdeHover);
    auto* annulla = pulsante(T("dxc_annulla"), d, "btn_annulla", kAnnulla, kAnnullaHover, 90);
    fila->addWidget(invia, 1);
    fila->addWidget(annulla);
    lay->addLayout(fila);
    // The dialog closes only when the spot has gone out. After a refusal it stays open with its
    // texts, so they can be corrected.
    connect(invia, &QPushButton::clicked, d, [this, d, call, freq, commento] {
        if (_invia_spot(call->text(), freq->text(), commento->text()))
            d->accept();
    });
    connect(annulla, &QPushButton::clicked, d, &QDialog::reject);
    d->show();
    return d;
}

// Checks the fields, sends one command line and reports the outcome; false means nothing was
// accepted and a message has already been shown. Call and frequency are required, the comment is
// optional.
bool DXClusterWindow::_invia_spot(const QString& call_testo, const QString& freq_testo, const QString& commento_testo)
{
    const QString call = call_testo.trimmed().toUpper();
    const QString freq = freq_testo.trimmed();
    const QString commento = commento_testo.trimmed();
    if (call.isEmpty() || freq.isEmpty()) {
        prompts().warning(this, T("dxc_dati_mancanti"),
                          testo_lingua("Inserisci il callsign DX e la frequenza.",
                                       "Enter the DX callsign and the frequency."));
        return false;
    }
    if (!frequenza_spot_valida(freq)) {
        prompts().warning(this, T("dxc_freq_invalida"), T("dxc_freq_khz"));
        return false;
    }
    // Gives "DX", frequency, call and comment parted by blanks, as in "DX 14025.0 IK2XYZ tnx". An
    // empty comment leaves a blank at the end, which the loop below removes.
    QString comando = QStringLiteral("DX ") + freq + u' ' + call + u' ' + commento;
    while (!comando.isEmpty() && comando.back().isSpace())
        comando.chop(1);
    // An empty result means success; otherwise it is the text to show.
    const QString errore = m_link.invia_riga(comando);
    if (!errore.isEmpty()) {
        prompts().error(this, T("dxc_errore"), errore);
        return false;
    }
    prompts().info(this, T("dxc_spot_inviato"), T("dxc_spot_ok", {{"call", call}, {"freq", freq}}));
    return true;
}

void DXClusterWindow::_invia_comando()
{
    const QString testo = m_comando->text().trimmed();
    // Without a kept connection the text stays in the field and no message appears.
    if (testo.isEmpty() || !m_link.connessione_tenuta())
        return;
    const QString errore = m_link.invia_riga(testo);
    if (!errore.isEmpty()) {
        prompts().error(this, T("dxc_errore"), errore);
        return;
    }
    // Reached only after a successful send, so a command that failed is still there to be sent
    // again.
    m_comando->clear();
}

// --- servers and options ----------------------------------------------------------------------

QList<DXClusterWindow::Server> DXClusterWindow::_carica_server_custom() const
{
    // An unset callback, an unreadable profile and one that is not an object all give an empty
    // list, which leaves just the built-in servers.
    const std::optional<Ordered> profilo = m_app.leggi_profilo ? m_app.leggi_profilo() : std::nullopt;
    if (!profilo || !profilo->is_object())
        return {};
    const auto voce = profilo->find("dxc_server_custom");
    if (voce == profilo->end() || !voce->is_object())
        return {};
    QList<Server> out;
    // Each entry is a label with a two-element array, host and port, the form _salva_server_custom
    // writes. The ordered JSON type keeps the order of the file, and so that of the server list.
    for (const auto& [etichetta, valore] : voce->items()) {
        // An entry of the wrong shape is skipped by itself, unlike a port that is no number, which
        // empties the whole list below.
        if (!valore.is_array() || valore.size() != 2)
            continue;
        const std::optional<qint64> porta = intero_json(valore[1]);
        if (!porta)
            return {}; // one bad port and no custom server is loaded
        out.append({QString::fromStdString(etichetta), testo_json(valore[0]), *porta});
    }
    return out;
}

void DXClusterWindow::_salva_server_custom()
{
    // The full list is written each time, so what is handed over stands for the key's whole
    // content. Labels serve as object keys, which works because _salva_nuovo_server keeps them
    // unique.
    Ordered server = Ordered::object();
    for (const Server& s : _server_custom)
        server[s.etichetta.toStdString()] = Ordered::array({s.host.toStdString(), s.porta});
    Ordered chiavi = Ordered::object();
    chiavi["dxc_server_custom"] = std::move(server);
    scrivi_profilo(chiavi);
}

void DXClusterWindow::_carica_opzioni()
{
    // Whatever is absent or of the wrong kind leaves the member at the value it already has, so a
    // partial options block is fine.
    const std::optional<Ordered> profilo = m_app.leggi_profilo ? m_app.leggi_profilo() : std::nullopt;
    if (!profilo || !profilo->is_object())
        return;
    const auto voce = profilo->find("dxc_opzioni");
    if (voce == profilo->end() || !voce->is_object())
        return;
    const Ordered& o = *voce;
    // These names must stay equal to those in _salva_opzioni, or an option would be saved under
    // one key and looked for under another.
    const std::pair<const char*, bool*> booleani[] = {
        {"evidenzia_nuovi", &_evidenzia_nuovi}, {"notifica_dxcc", &_notifica_dxcc},
        {"suono_dxcc", &_suono_dxcc},           {"auto_riconnetti", &_auto_riconnetti},
        {"qsy_dblclick", &_qsy_al_doppioclick}, {"dig_come_usbd", &_dig_come_usbd},
        {"usa_bandplan", &_usa_bandplan},
    };
    // verita accepts numbers and texts as well as booleans, so a stored 0 switches an option off.
    for (const auto& [chiave, variabile] : booleani)
        if (const auto v = o.find(chiave); v != o.end())
            *variabile = verita(*v);
    if (const auto v = o.find("filtro_modo"); v != o.end() && v->is_string())
        _filtro_modo = testo_json(*v);
    if (const auto v = o.find("filtro_call"); v != o.end() && v->is_string())
        _filtro_call = testo_json(*v);
    // Just the ticked bands are stored, so each name found means true. Bands not named are added
    // unticked when the options dialog is opened.
    if (const auto v = o.find("filtri_banda"); v != o.end() && v->is_array())
        for (const Ordered& b : *v)
            if (b.is_string())
                imposta_banda(testo_json(b), true);
}

void DXClusterWindow::_salva_opzioni()
{
    // Unticked bands are left out: with 20M ticked and 40M not, the array is ["20M"], and absence
    // reads as unticked at the next start.
    Ordered bande = Ordered::array();
    for (const auto& [banda, spuntata] : _filtri_banda)
        if (spuntata)
            bande.push_back(banda.toStdString());
    Ordered o = Ordered::object();
    o["evidenzia_nuovi"] = _evidenzia_nuovi;
    o["notifica_dxcc"] = _notifica_dxcc;
    o["suono_dxcc"] = _suono_dxcc;
    o["auto_riconnetti"] = _auto_riconnetti;
    o["qsy_dblclick"] = _qsy_al_doppioclick;
    o["dig_come_usbd"] = _dig_come_usbd;
    o["usa_bandplan"] = _usa_bandplan;
    o["filtro_modo"] = _filtro_modo.toStdString();
    o["filtro_call"] = _filtro_call.toStdString();
    o["filtri_banda"] = std::move(bande);
    Ordered chiavi = Ordered::object();
    chiavi["dxc_opzioni"] = std::move(o);
    scrivi_profilo(chiavi);
}

// Gets just the top-level key that changed, not the whole profile. A failure is shown to the
// operator and not returned, so callers carry on with their values in memory.
void DXClusterWindow::scrivi_profilo(const Ordered& chiavi)
{
    const QString errore = m_app.scrivi_profilo ? m_app.scrivi_profilo(chiavi) : QString();
    if (!errore.isEmpty())
        prompts().error(this, T("dxc_errore"), errore);
}

void DXClusterWindow::imposta_banda(const QString& banda, bool spuntata)
{
    // Updates the entry if the band is known and appends it otherwise, so a name repeated in the
    // profile does not produce two entries.
    for (auto& [nome, stato] : _filtri_banda)
        if (nome == banda) {
            stato = spuntata;
            return;
        }
    _filtri_banda.emplace_back(banda, spuntata);
}

void DXClusterWindow::_ricostruisci_server()
{
    _tutti_server.clear();
    // A working copy: entries used as replacements are erased from it, and what is left are the
    // servers with labels of their own.
    QList<Server> aggiunti = _server_custom;
    for (const Server& base : SERVERS()) {
        // A custom server with a built-in label takes that one's position, so the list keeps its
        // order and shows the label once. The remaining custom servers follow at the end.
        const auto stessa = std::find_if(aggiunti.begin(), aggiunti.end(),
                                         [&](const Server& c) { return c.etichetta == base.etichetta; });
        if (stessa != aggiunti.end()) {
            _tutti_server.append(*stessa);
            aggiunti.erase(stessa);
        } else {
            _tutti_server.append(base);
        }
    }
    _tutti_server.append(aggiunti);
    // Read before clear() wipes it. The choice is restored by label because positions may have
    // shifted; when the label is gone, or the box was still empty, findText gives -1 and max()
    // picks the first server.
    const QString scelta = m_server->currentText();
    m_server->clear();
    for (const Server& s : _tutti_server)
        m_server->addItem(s.etichetta);
    m_server->setCurrentIndex(std::max(0, m_server->findText(scelta)));
}

QDialog* DXClusterWindow::_aggiungi_server()
{
    const bool dark = tema_scuro();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dlg_aggiungi_server"));
    solo_principale_predefinito(d, "btn_salva");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(T("dxc_add_srv_titolo"));
    d->setModal(true);
    d->setFixedSize(380, 300);
    auto* lay = new QVBoxLayout(d);
    lay->setContentsMargins(20, 16, 20, 16);
    lay->setSpacing(6);
    lay->addWidget(etichetta(T("dxc_add_srv_head"), d, foglio_etichetta(dark, kTesto, 13, true)));
    const auto voce = [&](const char* chiave, const char* nome, const char* segnaposto) {
        lay->addWidget(etichetta(T(chiave), d, foglio_etichetta(dark, kTesto, 10)));
        QLineEdit* e = campo(d, nome, T(segnaposto));
        lay->addWidget(e);
        return e;
    };
    QLineEdit* nome = voce("dxc_srv_nome", "entry_nome", "dxc_srv_nome_ph");
    QLineEdit* host = voce("dxc_srv_host", "entry_host", "dxc_srv_host_ph");
    QLineEdit* porta = voce("dxc_srv_porta", "entry_porta", "dxc_srv_porta_ph");
    lay->addStretch(1);
    auto* fila = new QHBoxLayout;
    auto* salva = pulsante(T("dxc_salva"), d, "btn_salva", kVerde, kVerdeHover);
    auto* annulla = pulsante(T("dxc_annulla"), d, "btn_annulla", kAnnulla, kAnnullaHover, 90);
    fila->addWidget(salva, 1);
    fila->addWidget(annulla);
    lay->addLayout(fila);
    // As long as the save is refused the dialog stays open, with the three texts as typed.
    connect(salva, &QPushButton::clicked, d, [this, d, nome, host, porta] {
        if (_salva_nuovo_server(nome->text(), host->text(), porta->text()))
            d->accept();
    });
    connect(annulla, &QPushButton::clicked, d, &QDialog::reject);
    d->show();
    return d;
}

// Checks, stores in memory, rebuilds the list, selects the server and writes the profile. A failed
// write is shown by scrivi_profilo, yet the result is still true and the server stays usable in
// this window.
bool DXClusterWindow::_salva_nuovo_server(const QString& nome_testo, const QString& host_testo,
                                          const QString& porta_testo)
{
    const QString nome = nome_testo.trimmed();
    const QString host = host_testo.trimmed();
    const QString porta = porta_testo.trimmed();
    if (nome.isEmpty() || host.isEmpty() || porta.isEmpty()) {
        prompts().warning(this, T("dxc_dati_mancanti"), T("dxc_compila_tutto"));
        return false;
    }
    const std::optional<qint64> numero = intero_da_testo(porta);
    if (!numero) {
        prompts().warning(this, T("dxc_porta_invalida"), T("dxc_porta_num"));
        return false;
    }
    const Server nuovo{nome, host, *numero};
    // A name already in use replaces that server's host and port in its place, so saving under the
    // same name is the way to change one.
    const auto stessa = std::find_if(_server_custom.begin(), _server_custom.end(),
                                     [&](const Server& s) { return s.etichetta == nome; });
    if (stessa != _server_custom.end())
        *stessa = nuovo;
    else
        _server_custom.append(nuovo);
    // The rebuild comes first because the next line searches the combo box for the new label.
    _ricostruisci_server();
    m_server->setCurrentIndex(m_server->findText(nome));
    _salva_server_custom();
    return true;
}

QDialog* DXClusterWindow::_apri_menu_opzioni()
{
    const bool dark = tema_scuro();
    // Gives each band of the filter list an entry, so that the boxes below have a state to show.
    // New ones are unticked and do not alter the filtering.
    for (const QString& banda : _BANDE_FILTRO())
        if (std::none_of(_filtri_banda.begin(), _filtri_banda.end(), [&](const auto& b) { return b.first == banda; }))
            _filtri_banda.emplace_back(banda, false);
    // Bands kept from the settings file come in the file's order: the boxes show band order.
    std::stable_sort(_filtri_banda.begin(), _filtri_banda.end(),
                     [](const auto& a, const auto& b) { return prima_banda(a.first, b.first); });

    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dlg_opzioni"));
    solo_principale_predefinito(d);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(T("dxc_opz_titolo"));
    d->setModal(true);
    d->resize(400, 600);
    auto* lay = new QVBoxLayout(d);
    auto* scorri = new QScrollArea(d);
    scorri->setWidgetResizable(true);
    scorri->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget(scorri);
    auto* col = new QVBoxLayout(corpo);
    col->setSpacing(6);
    scorri->setWidget(corpo);
    lay->addWidget(scorri, 1);

    const auto titolo = [&](const char* chiave) {
        col->addWidget(etichetta(T(chiave), corpo, foglio_etichetta(dark, kTesto, 12, true)));
    };
    titolo("dxc_filtri_banda");
    auto* griglia = new QGridLayout;
    for (int i = 0; i < _BANDE_FILTRO().size(); ++i) {
        const QString banda = _BANDE_FILTRO()[i];
        auto* box = new QCheckBox(banda, corpo);
        box->setObjectName(QStringLiteral("chk_banda_") + banda);
        const auto voce = std::find_if(_filtri_banda.begin(), _filtri_banda.end(),
                                       [&](const auto& b) { return b.first == banda; });
        box->setChecked(voce != _filtri_banda.end() && voce->second);
        // Takes effect at once for spots still to come; rows already in the table are not filtered
        // again. Writing to the profile waits for the dialog to close.
        connect(box, &QCheckBox::toggled, this, [this, banda](bool on) { imposta_banda(banda, on); });
        // Three boxes to a row: the box with index 7 goes to row 2, column 1.
        griglia->addWidget(box, i / 3, i % 3);
    }
    col->addLayout(griglia);

    titolo("dxc_filtro_modo");
    auto* modo = new QComboBox(corpo);
    modo->setObjectName(QStringLiteral("combo_modo"));
    modo->setFixedWidth(160);
    modo->addItems({T("dxc_tutti"), QStringLiteral("FT8"), QStringLiteral("FT4"), QStringLiteral("CW"),
                    QStringLiteral("SSB"), QStringLiteral("RTTY"), QStringLiteral("PSK")});
    // Set before the signal is connected, so showing the stored mode does not rewrite it. A mode
    // missing from the list, such as the "all" word of the other language, shows the first entry
    // while the stored text stays.
    modo->setCurrentIndex(std::max(0, modo->findText(_filtro_modo)));
    connect(modo, &QComboBox::currentTextChanged, this, [this](const QString& t) { _filtro_modo = t; });
    col->addWidget(modo);

    titolo("dxc_filtro_call");
    QLineEdit* call = campo(corpo, "entry_filtro_call", T("dxc_filtro_call_ph"));
    call->setFixedWidth(220);
    call->setText(_filtro_call);
    connect(call, &QLineEdit::textChanged, this, [this](const QString& t) { _filtro_call = t; });
    col->addWidget(call);
    auto* suggerimento = etichetta(T("dxc_filtro_call_hint"), corpo, foglio_etichetta(dark, kGrigio, 9));
    suggerimento->setAlignment(Qt::AlignCenter);
    col->addWidget(suggerimento);

    // Each box writes straight into a member of the window through its pointer. That holds because
    // the dialog is a child of the window and cannot outlive it.
    const std::pair<const char*, bool*> caselle[] = {
        {"dxc_evidenzia_dxcc", &_evidenzia_nuovi}, {"dxc_notifica_dxcc", &_notifica_dxcc},
        {"dxc_suono_dxcc", &_suono_dxcc},          {"dxc_auto_riconn", &_auto_riconnetti},
        {"dxc_qsy_dblclick", &_qsy_al_doppioclick}, {"dxc_dig_usbd", &_dig_come_usbd},
        {"dxc_bandplan", &_usa_bandplan},
    };
    for (const auto& [chiave, variabile] : caselle) {
        auto* box = new QCheckBox(T(chiave), corpo);
        box->setObjectName(QStringLiteral("chk_") + QString::fromLatin1(chiave));
        box->setChecked(*variabile);
        const bool evidenzia = variabile == &_evidenzia_nuovi;
        connect(box, &QCheckBox::toggled, this, [this, v = variabile, evidenzia](bool on) {
            *v = on;
            // Switching the highlight either way reads the log's prefixes again, so contacts added
            // meanwhile count, and forgets which new ones were already announced.
            if (evidenzia)
                _carica_dxcc_log();
        });
        col->addWidget(box);
    }

    auto* diag = pulsante(T("dxc_diag_modi"), corpo, "btn_diag_modi", kPulsanteGrigio, kPulsanteGrigioHover);
    connect(diag, &QPushButton::clicked, this, &DXClusterWindow::_diagnostica_modi);
    col->addWidget(diag);
    auto* nota = etichetta(T("dxc_filtri_nota") + u'\n' + T("dxc_dblclick_nota"), corpo,
                           foglio_etichetta(dark, kGrigio, 10));
    nota->setAlignment(Qt::AlignLeft);
    col->addWidget(nota);
    col->addStretch(1);

    auto* chiudi = pulsante(T("dxc_chiudi"), d, "btn_chiudi", kBlu, kBluHover, 120);
    connect(chiudi, &QPushButton::clicked, d, &QDialog::accept);
    lay->addWidget(chiudi, 0, Qt::AlignHCenter);
    // Closing by the button or by the title bar saves.
    connect(d, &QDialog::finished, this, &DXClusterWindow::_salva_opzioni);
    // As wide as the longest option needs in the language in use, beside the scroll bar.
    const QMargins m = lay->contentsMargins();
    d->resize(std::max(400, corpo->sizeHint().width() + scorri->verticalScrollBar()->sizeHint().width() +
                                m.left() + m.right()),
              600);
    d->show();
    return d;
}

// --- spots ------------------------------------------------------------------------------------

void DXClusterWindow::_processa_coda()
{
    // While paused the queue is not touched here, so the spots waiting in it are handled on the
    // first tick after resuming.
    if (_paused)
        return;
    const std::deque<Spot> arrivati = _spot_queue.prendi_tutti();
    if (arrivati.empty()) {
        // Rows kept back for a resting pointer go in once it has left.
        if (!m_in_attesa.empty())
            metti_in_cima({});
        return;
    }
    // mostra_blocco takes a span, which needs its elements side by side in memory; a deque does
    // not give that.
    const std::vector<Spot> blocco(arrivati.begin(), arrivati.end());
    mostra_blocco(blocco);
}

void DXClusterWindow::_mostra_spot(const Spot& s)
{
    // One spot seen as a span of length 1, so it goes through the same filters and marks as a
    // batch.
    mostra_blocco({&s, 1});
}

bool DXClusterWindow::banda_ammessa(const QString& banda, bool qualche_banda) const
{
    // No ticked band means no band filter at all. Once 20M is ticked, a 40M spot is refused, and
    // so is one whose band has no entry.
    if (!qualche_banda)
        return true;
    for (const auto& [nome, spuntata] : _filtri_banda)
        if (nome == banda)
            return spuntata;
    return false;
}

void DXClusterWindow::mostra_blocco(std::span<const Spot> spot)
{
    // The filter state is worked out once and holds for the whole batch, which spares splitting
    // the callsign filter again for each spot.
    const bool qualche_banda =
        std::any_of(_filtri_banda.begin(), _filtri_banda.end(), [](const auto& b) { return b.second; });
    // Both words are accepted because the stored text may come from a session in the other
    // language.
    const bool ogni_modo = _filtro_modo == u"Tutti" || _filtro_modo == u"All";
    const QString filtro_call = _filtro_call.trimmed().toUpper();
    const FiltroCall filtro(filtro_call);

    std::vector<RigaSpot> righe;
    righe.reserve(spot.size());
    for (const Spot& s : spot) {
        // The filters run before the DXCC check, so a spot that is filtered out makes no sound,
        // opens no toast and is not remembered as announced.
        if (!banda_ammessa(s.banda, qualche_banda))
            continue;
        if (!ogni_modo && s.modo != _filtro_modo)
            continue;
        if (!filtro_call.isEmpty() && !filtro.accetta(s.dx))
            continue;
        bool nuovo = false;
        if (_evidenzia_nuovi) {
            const QString pfx = _prefisso(s.dx);
            if (!pfx.isEmpty() && !_dxcc_nel_log.contains(pfx)) {
                nuovo = true;
                // Announced once for each prefix and band: after "3DA_20M", another 3DA spot on
                // 20M is still highlighted but silent, while one on 15M is announced.
                const QString chiave = pfx + u'_' + s.banda;
                if (!_dxcc_gia_notificati.contains(chiave)) {
                    _dxcc_gia_notificati.insert(chiave);
                    _notifica_dxcc_nuovo(s, pfx);
                }
            }
        }
        righe.push_back({s, nuovo});
    }
    if (righe.empty())
        return;
    // Counted as they come, also while they wait for the pointer to leave.
    _n_spot += static_cast<int>(righe.size());
    aggiorna_contatore();
    metti_in_cima(std::move(righe));
}

void DXClusterWindow::metti_in_cima(std::vector<RigaSpot> righe)
{
    // Rows that had to wait are older, so they go in front: in_cima puts the last element on top,
    // and the order of arrival is kept.
    righe.insert(righe.begin(), std::make_move_iterator(m_in_attesa.begin()),
                 std::make_move_iterator(m_in_attesa.end()));
    m_in_attesa.clear();
    if (righe.empty())
        return;
    // The same count in_cima arrives at, so the view is adjusted by the number of rows really
    // inserted, even when the batch is larger than the limit.
    const int k = static_cast<int>(std::min(righe.size(), static_cast<std::size_t>(MAX_RIGHE)));
    const std::optional<PrimaDellaCima> p = prima_della_cima(m_tabella, k, MAX_RIGHE);
    // The view cannot take rows now. The whole batch goes back to waiting, and either the next
    // batch or an idle tick of _processa_coda tries again.
    if (!p) {
        m_in_attesa = std::move(righe);
        return;
    }
    // The view's state was taken before this insertion and is applied after it; swapping the steps
    // would measure rows that have already moved.
    m_modello->in_cima(std::move(righe), MAX_RIGHE);
    dopo_la_cima(m_tabella, *p, k);
}

void DXClusterWindow::aggiorna_contatore()
{
    m_lbl_count->setText(T("dxc_spot_count", {{"n", _n_spot}}));
}

// Takes the characters before the first digit that follows one to three letters or digits:
// "IK2XYZ" gives "IK", "9A1X" gives "9A" and "3DA0XY" gives "3DA". If there is none, or another
// sign such as "/" comes first, the first two characters are used. An empty call gives an empty
// prefix, which mostra_blocco ignores.
QString DXClusterWindow::_prefisso(const QString& call)
{
    const QString c = call.toUpper();
    // n < c.size() guards the look ahead at c[n]: a call of one character skips the loop and comes
    // back whole.
    for (int n = 1; n <= 3 && n < c.size(); ++n) {
        if (!lettera_o_cifra(c[n - 1]))
            break;
        if (c[n].isDigit())
            return c.left(n);
    }
    return c.left(2);
}

// Builds the filter for a single test; for many calls keep one FiltroCall, as mostra_blocco does.
// An empty pattern matches nothing.
bool DXClusterWindow::_match_call(const QString& call, const QString& pattern)
{
    return FiltroCall(pattern).accetta(call);
}

// Rebuilds the set of worked prefixes with the same _prefisso that is applied to spots, so both
// sides compare alike. The list of announced ones is cleared too. Without the log callback the set
// stays empty, and each spot with a prefix counts as new.
void DXClusterWindow::_carica_dxcc_log()
{
    _dxcc_nel_log.clear();
    _dxcc_gia_notificati.clear();
    if (!m_app.nominativi_log)
        return;
    for (const QString& call : m_app.nominativi_log()) {
        const QString c = call.toUpper();
        if (!c.isEmpty())
            _dxcc_nel_log.insert(_prefisso(c));
    }
}

void DXClusterWindow::_notifica_dxcc_nuovo(const Spot& s, const QString& pfx)
{
    // The system beep is the fallback for when the alert sound reports failure. Sound and toast
    // are separate options, and either can be on without the other.
    if (_suono_dxcc && !platform::suona_avviso())
        QApplication::beep();
    if (_notifica_dxcc)
        _mostra_toast(s, pfx);
}

void DXClusterWindow::_mostra_toast(const Spot& s, const QString& pfx)
{
    // No pointer is kept: the toast shows itself and is deleted on closing, or together with this
    // window, its parent, if that goes first.
    new ToastDxcc(this, s, pfx, m_tempi.toast_passo_ms, m_tempi.toast_sosta_ms);
}

void DXClusterWindow::_toggle_pausa()
{
    _paused = !_paused;
    // The button names what the next press will do.
    m_btn_pausa->setText(T(_paused ? "dxc_riprendi" : "dxc_pausa"));
}

void DXClusterWindow::_pulisci()
{
    // Waiting rows must go as well, or they would appear in the emptied table a moment later. The
    // queue and the list of announced prefixes are left alone.
    m_in_attesa.clear();
    m_modello->svuota();
    _n_spot = 0;
    aggiorna_contatore();
}

// --- row actions --------------------------------------------------------------------------------

std::optional<Spot> DXClusterWindow::spot_selezionato() const
{
    const QModelIndexList righe = m_tabella->selectionModel()->selectedRows();
    if (righe.isEmpty())
        return std::nullopt;
    // The order of the selected indexes is not guaranteed, so the topmost row is searched for
    // instead of taking the first one.
    int prima = righe.front().row();
    for (const QModelIndex& i : righe)
        prima = std::min(prima, i.row());
    return m_modello->riga(prima).spot;
}

bool DXClusterWindow::eventFilter(QObject* o, QEvent* e)
{
    if (!m_tabella || o != m_tabella->viewport())
        return QWidget::eventFilter(o, e);
    const auto tipo = e->type();
    if (tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseButtonRelease && tipo != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(o, e);
    const auto* m = static_cast<QMouseEvent*>(e);
    // Other buttons pass through untouched and do not disturb the remembered presses.
    if (m->button() != Qt::LeftButton)
        return QWidget::eventFilter(o, e);
    if (tipo == QEvent::MouseButtonRelease) {
        m_tasto_giu = false;
        return QWidget::eventFilter(o, e);
    }
    if (tipo == QEvent::MouseButtonPress) {
        const QModelIndex i = m_tabella->indexAt(m->position().toPoint());
        std::optional<Premuto> ora;
        // Keeps both a persistent index, which follows the row as new spots push it down, and a
        // copy of the spot, which survives even if the row is removed.
        if (i.isValid())
            ora = Premuto{QPersistentModelIndex(i), m_modello->riga(i.row()).spot};
        // The last press becomes the one before, and a press on an empty area is stored as no row.
        // Press on A, then on B: m_premuto is B and m_premuto_prima is A.
        m_premuto_prima = std::exchange(m_premuto, std::move(ora));
        m_tasto_giu = true;
        return QWidget::eventFilter(o, e);
    }
    // The double-click comes right after its second press (button still down): its first press
    // is the one before. Delivered alone, it stands for the second press itself.
    const std::optional<Premuto> primo = m_tasto_giu ? m_premuto_prima : m_premuto;
    if (primo) {
        // The row may have been dropped since the press; then nothing is selected, but the contact
        // is still added from the copied spot.
        if (primo->riga.isValid())
            m_tabella->selectionModel()->setCurrentIndex(primo->riga, QItemSelectionModel::ClearAndSelect
                                                                          | QItemSelectionModel::Rows);
        _aggiungi_qso(primo->spot);
    }
    // The event stops here, so the view does not act on the double-click as well.
    return true;
}

void DXClusterWindow::_qsy_da_spot()
{
    if (const std::optional<Spot> s = spot_selezionato())
        _qsy(*s);
}

void DXClusterWindow::_qsy(const Spot& s)
{
    // The text is in kHz and the radio wants Hz: 14025.5 becomes 14025500. A text that cannot be
    // read ends the request without a message.
    const std::optional<double> khz = khz_da_testo(s.freq);
    if (!khz)
        return;
    // Halves go to the even neighbour.
    const Hz hz = static_cast<Hz>(std::nearbyint(*khz * 1000.0));
    RadioBackend* radio = m_app.radio ? m_app.radio() : nullptr;
    if (!radio || !radio->disponibile()) {
        prompts().warning(this, T("dxc_omnirig_no"), T("dxc_omnirig_assente"));
        return;
    }
    // A spot without a mode passes no mode at all, which is distinct from passing an empty one.
    const std::optional<QString> modo = s.modo.isEmpty() ? std::nullopt : std::optional(s.modo);
    // The first function works on the backend alone, with copies of all it needs and no access to
    // the window, since it may run away from the UI thread. The second reports the result and uses
    // copied texts, as the row may have moved by then.
    esegui_radio(
        *radio, this,
        [hz, modo, dig = _dig_come_usbd, piano = _usa_bandplan](RadioBackend& r) { return r.qsy(hz, modo, dig, piano); },
        [this, dx = s.dx, freq = s.freq](bool fatto) {
            if (!fatto) {
                prompts().warning(this, T("dxc_omnirig_no"), T("dxc_qsy_errore"));
                return;
            }
            m_lbl_stato->setText(T("dxc_qsy_fatto", {{"call", dx}, {"freq", freq}}));
            m_lbl_stato->setStyleSheet(foglio_etichetta(tema_scuro(), uguale("#48BB78"), 11));
        });
}

void DXClusterWindow::_aggiungi_qso_da_spot()
{
    if (const std::optional<Spot> s = spot_selezionato())
        _aggiungi_qso(*s);
}

void DXClusterWindow::_aggiungi_qso(const Spot& s)
{
    // Tuning is optional and its outcome is not awaited or checked: with no radio the operator is
    // warned, and the spot is still handed on to the log.
    if (_qsy_al_doppioclick)
        _qsy(s);
    if (m_app.aggiungi_qso)
        m_app.aggiungi_qso(s);
}

void DXClusterWindow::_copia_call()
{
    if (const std::optional<Spot> s = spot_selezionato())
        _copia_call(*s);
}

void DXClusterWindow::_copia_call(const Spot& s)
{
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(s.dx);
}

void DXClusterWindow::_diagnostica_modi()
{
    if (m_app.diagnostica_modi)
        m_app.diagnostica_modi();
}

QMenu* DXClusterWindow::_menu_contestuale(const QPoint& pos)
{
    const QModelIndex i = m_tabella->indexAt(pos);
    // No row under the pointer: the null result makes the caller open nothing.
    if (!i.isValid())
        return nullptr;
    // The row under the pointer replaces the selection, so the highlight shows which spot the menu
    // is about. The current index is then moved with NoUpdate so that it does not change that
    // selection.
    m_tabella->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_tabella->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    // The spot itself, taken as the menu opens: spots coming in while it is up move the rows.
    const Spot s = m_modello->riga(i.row()).spot;
    auto* m = new QMenu(this);
    m->setObjectName(QStringLiteral("menu_spot"));
    // Each action holds its own copy of the spot, so it acts on the row clicked even if that row
    // has since moved or left the table.
    connect(m->addAction(T("dxc_aggiungi_qso")), &QAction::triggered, this, [this, s] { _aggiungi_qso(s); });
    connect(m->addAction(T("dxc_qsy_radio")), &QAction::triggered, this, [this, s] { _qsy(s); });
    connect(m->addAction(T("menu_copia_call")), &QAction::triggered, this, [this, s] { _copia_call(s); });
    return m;
}

} // namespace ludrano
