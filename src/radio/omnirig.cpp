/*
 * Drives a radio through OmniRig's automation object, reaching programs, registry and automation
 * by way of the host object. Readings and actions go through _assicura(), which keeps the present
 * attachment or makes a new one, starting the program where that is allowed. The attachment is
 * _omni, _rig and _ok, set together by aggancia() and cleared together by sgancia(). Numeric
 * readings pass through intero(), which gives a 64-bit integer or nothing; numbers go out as
 * 32-bit integers. A failure comes back as an empty optional or false.
 */
#include "radio/omnirig.h"

#include "core/adif.h"
#include "utils/bandplan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace ludrano {

namespace {

const QString kProgId = QStringLiteral("OmniRig.OmniRigX");
const QString kImmagine = QStringLiteral("OmniRig.exe");
constexpr int kAttesaStrumentoMs = 5000;
constexpr int kPausaDopoAvvioMs = 2000;
// taskkill's exit code when no process of the image runs: nothing is left to end.
constexpr int kNessunProcesso = 128;

// The usual install folders of the program, after the registered server.
constexpr const char* kCandidatiExe[] = {
    "C:\\Program Files\\OmniRig\\OmniRig.exe",
    "C:\\Program Files (x86)\\OmniRig\\OmniRig.exe",
    "C:\\Program Files\\Afreet\\OmniRig\\OmniRig.exe",
    "C:\\Program Files (x86)\\Afreet\\OmniRig\\OmniRig.exe",
    "C:\\OmniRig\\OmniRig.exe",
};

// The fixed places of OmniRig's configuration file, between the APPDATA ones.
constexpr const char* kIniFissi[] = {
    "C:\\Program Files\\OmniRig\\OmniRig.ini",
    "C:\\Program Files (x86)\\OmniRig\\OmniRig.ini",
    "C:\\Program Files\\Afreet\\OmniRig\\OmniRig.ini",
    "C:\\Program Files (x86)\\Afreet\\OmniRig\\OmniRig.ini",
};

// Gives 0 for a name that is not in the table, so the names passed here must match PM_MODI letter
// for letter.
constexpr std::uint32_t bit_di(std::string_view nome)
{
    for (const ParametroModo& p : OmniRigControl::PM_MODI)
        if (nome == p.nome)
            return p.bit;
    return 0;
}

bool esiste_file(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QVariant come_intero32(std::int64_t valore)
{
    return QVariant(static_cast<int>(valore));
}

} // namespace

OmniRigControl::OmniRigControl(std::shared_ptr<platform::AutomationHost> host) : m_host(std::move(host)) {}

std::unique_ptr<OmniRigControl> OmniRigControl::copia_per_thread() const
{
    // The copy gets the host and the settings but not the attachment, which it makes for itself on
    // first use.
    auto c = std::make_unique<OmniRigControl>(m_host);
    c->rig_num = rig_num;
    c->exe_path = exe_path;
    c->rigs_path = rigs_path;
    c->avvio_auto = avvio_auto;
    return c;
}

// Brings the forms a server may answer in down to one integer type. Fractions are cut towards
// zero, so 14074000.9 gives 14074000; text is trimmed and read in base 10, so " 14 " gives 14 and
// "0x10" gives nothing.
std::optional<std::int64_t> OmniRigControl::intero(const QVariant& valore)
{
    switch (valore.typeId()) {
    case QMetaType::Bool:
        return valore.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return valore.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = valore.toULongLong();
        // A larger number would turn negative in the signed type, so it counts as unreadable.
        if (u > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = std::trunc(valore.toDouble());
        // The limit lies just under 2^63, about 9.22e18: converting a double beyond the integer's
        // range is undefined behaviour. Infinities and NaN are turned away for the same reason.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const qlonglong n = valore.toString().trimmed().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return n;
    }
    default:
        return std::nullopt;
    }
}

bool OmniRigControl::disponibile()
{
    return m_host->windows() && m_host->automazione_disponibile();
}

QString OmniRigControl::locale(const char* percorso_windows) const
{
    return m_host->percorso_locale(QString::fromLatin1(percorso_windows));
}

// ---- The program: search, process check, start and end -------------------------------------

std::optional<QString> OmniRigControl::_trova_omnirig_exe()
{
    // The configured path wins only while its file exists; a stale one falls through to the
    // search.
    if (esiste_file(exe_path))
        return exe_path;
    QStringList candidati;
    // The registry leads from the program's name to its class id, and from there to the server's
    // executable, which is tried before the usual folders.
    if (const auto clsid = m_host->registro_classi(kProgId + QStringLiteral("\\CLSID"))) {
        const auto server =
            m_host->registro_classi(QStringLiteral("CLSID\\") + clsid->trimmed() + QStringLiteral("\\LocalServer32"));
        if (server) {
            QString path = server->trimmed();
            // A registered path may stand in quotes, and with them left on the file test would
            // fail.
            while (path.startsWith(u'"'))
                path.remove(0, 1);
            while (path.endsWith(u'"'))
                path.chop(1);
            candidati << m_host->percorso_locale(path);
        }
    }
    for (const char* c : kCandidatiExe)
        candidati << locale(c);
    for (const QString& c : candidati)
        if (esiste_file(c))
            return c;
    return std::nullopt;
}

bool OmniRigControl::_omnirig_in_esecuzione()
{
    if (!m_host->windows())
        return false;
    const auto esito =
        m_host->esegui(QStringLiteral("tasklist"), {QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq OmniRig.exe")},
                       kAttesaStrumentoMs);
    // tasklist also succeeds when nothing matches its filter, so the answer is read from the image
    // name in its output and not from the exit code.
    return esito.eseguito && esito.uscita.contains(kImmagine);
}

bool OmniRigControl::_avvia_omnirig_exe()
{
    if (!m_host->windows())
        return false;
    // The process check comes after the lock, so a caller that had to wait can see the program
    // another has just started instead of launching it again.
    const std::lock_guard<std::mutex> uno_alla_volta(m_avvio);
    if (_omnirig_in_esecuzione())
        return true;
    const auto exe = _trova_omnirig_exe();
    if (!exe || !m_host->avvia(*exe, QFileInfo(*exe).absolutePath()))
        return false;
    // Set only after a launch made here, not when the program was already running. Without
    // `forza`, chiudi_omnirig() ends the program only if this is set.
    _avviato_da_noi = true;
    return true;
}

bool OmniRigControl::chiudi_omnirig(bool forza)
{
    if (!m_host->windows() || !(forza || _avviato_da_noi))
        return false;
    // The automation objects are let go first, so that none is still held on a server about to be
    // killed. If the kill fails, the next reading attaches again.
    sgancia();
    const auto esito = m_host->esegui(
        QStringLiteral("taskkill"), {QStringLiteral("/IM"), kImmagine, QStringLiteral("/F")}, kAttesaStrumentoMs);
    // A refused kill leaves OmniRig running, so it is no success and the flag stays.
    if (!esito.eseguito || (esito.codice != 0 && esito.codice != kNessunProcesso))
        return false;
    _avviato_da_noi = false;
    return true;
}

// ---- Attachment ------------------------------------------------------------------------------

bool OmniRigControl::aggancia()
{
    // The members change only once both objects are there, so a failed attempt leaves them as they
    // were and connetti() does the clearing. Any rig_num other than 1 selects the second rig.
    const auto omni = m_host->crea(kProgId);
    const auto rig = omni ? omni->oggetto(rig_num == 1 ? QStringLiteral("Rig1") : QStringLiteral("Rig2")) : nullptr;
    if (!rig)
        return false;
    _omni = omni;
    _rig = rig;
    _ok = true;
    return true;
}

void OmniRigControl::sgancia()
{
    _rig.reset();
    _omni.reset();
    _ok = false;
}

bool OmniRigControl::connetti(bool avvia_se_serve)
{
    if (!m_host->windows())
        return false;
    // Creating the automation object can itself start the program, so with automatic start off the
    // process list is asked first.
    if (!avvio_auto && !_omnirig_in_esecuzione()) {
        sgancia();
        return false;
    }
    if (aggancia())
        return true;
    sgancia();
    if (avvio_auto && avvia_se_serve && _avvia_omnirig_exe()) {
        // The program needs time to come up before it can be attached to; after this pause there
        // is one more attempt, not a loop.
        m_host->pausa(kPausaDopoAvvioMs);
        if (aggancia())
            return true;
        sgancia();
    }
    return false;
}

bool OmniRigControl::_assicura()
{
    // Costs nothing while attached; otherwise it may launch the program and wait for it, if
    // avvio_auto is on.
    return (_ok && _rig) || connetti(true);
}

// ---- Readings --------------------------------------------------------------------------------

std::optional<std::int64_t> OmniRigControl::leggi_intero(const char* membro)
{
    if (!_rig)
        return std::nullopt;
    const auto lettura = _rig->proprieta(QString::fromLatin1(membro));
    return lettura.valore ? intero(*lettura.valore) : std::nullopt;
}

std::optional<Hz> OmniRigControl::leggi_hz(const char* membro)
{
    const auto hz = leggi_intero(membro);
    // A zero or negative reading counts as none, so that callers go on to the next member.
    return hz && *hz > 0 ? hz : std::nullopt;
}

std::optional<QString> OmniRigControl::decodifica_modo(std::int64_t parola)
{
    // The cast keeps the low 32 bits, so a word that arrived as a negative integer gets its top
    // bit back: -2147483648 becomes 0x80000000. If several known bits are set, the first match in
    // the order of PM_MODI decides.
    const auto bits = static_cast<std::uint32_t>(parola);
    for (const ParametroModo& p : PM_MODI)
        if (bits & p.bit)
            return QString::fromLatin1(p.modo);
    return std::nullopt;
}

std::optional<Hz> OmniRigControl::get_freq()
{
    if (!_assicura())
        return std::nullopt;
    for (const char* membro : {"Freq", "FreqA", "FreqB"})
        if (auto hz = leggi_hz(membro))
            return hz;
    return std::nullopt;
}

std::pair<std::optional<Hz>, std::optional<Hz>> OmniRigControl::get_freq_ab()
{
    if (!_assicura())
        return {};
    auto a = leggi_hz("FreqA");
    const auto b = leggi_hz("FreqB");
    // Freq stands in for A alone. B has no substitute and stays empty when it cannot be read.
    if (!a)
        a = leggi_hz("Freq");
    return {a, b};
}

std::optional<QString> OmniRigControl::get_modo()
{
    if (!_assicura())
        return std::nullopt;
    const auto parola = leggi_intero("Mode");
    return parola ? decodifica_modo(*parola) : std::nullopt;
}

std::pair<std::optional<QString>, std::optional<QString>> OmniRigControl::get_modo_ab()
{
    if (!_assicura())
        return {};
    const auto a = get_modo();
    // TxMode is asked when ModeB is unreadable or holds no known mode bit.
    for (const char* membro : {"ModeB", "TxMode"})
        if (const auto parola = leggi_intero(membro))
            if (auto b = decodifica_modo(*parola))
                return {a, b};
    return {a, std::nullopt};
}

std::optional<bool> OmniRigControl::is_split()
{
    if (!_assicura())
        return std::nullopt;
    const auto split = leggi_intero("Split");
    // Only the two exact values are believed. Any other value, or none, leads to a guess from the
    // frequencies, where a gap of 100 Hz is not split and 101 Hz is.
    if (split == PM_SPLIT_ON)
        return true;
    if (split == PM_SPLIT_OFF)
        return false;
    const auto [a, b] = get_freq_ab();
    if (!a || !b)
        return std::nullopt;
    return std::llabs(*b - *a) > 100;
}

std::optional<QString> OmniRigControl::nome_radio()
{
    if (_assicura()) {
        for (const char* membro : {"RigType", "DeviceName"}) {
            const auto lettura = _rig->proprieta(QString::fromLatin1(membro));
            const QString nome = lettura.valore ? lettura.valore->toString().trimmed() : QString();
            if (!nome.isEmpty())
                return nome;
        }
    }
    // Reached without an attachment too, so a name can be given from the configuration file while
    // the program is not running.
    if (const auto file = _radio_selezionata()) {
        // Where the backslash is no separator, QFileInfo would take a whole Windows path for the
        // file name. Only the last suffix is cut: "Rigs\Mio.v2.ini" gives "Mio.v2".
        const QString nome = QFileInfo(QString(*file).replace(u'\\', u'/')).completeBaseName();
        if (!nome.isEmpty())
            return nome;
    }
    return std::nullopt;
}

std::optional<QString> OmniRigControl::_radio_selezionata()
{
    // The order of this list is the order of preference. A file that is absent, or that holds no
    // usable line, does not stop the search.
    QStringList files;
    if (const auto exe = _trova_omnirig_exe())
        files << QDir(QFileInfo(*exe).path()).filePath(QStringLiteral("OmniRig.ini"));
    const QString appdata = m_host->ambiente(QStringLiteral("APPDATA"));
    if (!appdata.isEmpty())
        files << QDir(appdata).filePath(QStringLiteral("OmniRig/OmniRig.ini"));
    for (const char* f : kIniFissi)
        files << locale(f);
    if (!appdata.isEmpty())
        files << QDir(appdata).filePath(QStringLiteral("Afreet/OmniRig/OmniRig.ini"));

    // A "\r\n" ending yields an extra empty piece, which has no equals sign and is skipped below.
    static const QRegularExpression fine_riga(QStringLiteral("[\r\n]"));
    const QString chiave = rig_num == 1 ? QStringLiteral("Rig1") : QStringLiteral("Rig2");
    for (const QString& path : files) {
        QFile file(path);
        if (!esiste_file(path) || !file.open(QIODevice::ReadOnly))
            continue;
        const QString testo = adif::decodifica_utf8(file.readAll(), adif::AltriByte::Scartati);
        for (const QString& riga : testo.split(fine_riga)) {
            const QString t = riga.trimmed();
            const qsizetype uguale = t.indexOf(u'=');
            // The key is matched as a prefix, and the value must end in ".ini": "Rig1=Mio.ini"
            // gives "Mio.ini", while "Rig1Port=3" passes the first test and is dropped by the
            // second.
            if (uguale < 0 || !t.startsWith(chiave, Qt::CaseInsensitive))
                continue;
            const QString valore = t.mid(uguale + 1).trimmed();
            if (valore.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
                return valore;
        }
    }
    return std::nullopt;
}

std::optional<QString> OmniRigControl::stato()
{
    if (!_assicura())
        return std::nullopt;
    const auto lettura = _rig->proprieta(QStringLiteral("StatusStr"));
    return lettura.valore ? std::optional<QString>(lettura.valore->toString()) : std::nullopt;
}

QString OmniRigControl::diagnostica()
{
    if (!_assicura())
        return QStringLiteral("OmniRig non connesso (connetti() ha fallito).");
    QStringList righe;
    // An unreadable member gets a line with its error, so one failure does not hide the other
    // values.
    for (const char* membro : {"Status", "StatusStr", "Freq", "FreqA", "FreqB", "Mode", "Vfo", "Rit", "Xit", "Split"}) {
        const auto lettura = _rig->proprieta(QString::fromLatin1(membro));
        righe << QString::fromLatin1(membro) + QStringLiteral(" = ")
                     + (lettura.valore ? lettura.valore->toString()
                                       : QStringLiteral("<errore: ") + lettura.errore + u'>');
    }
    return righe.join(u'\n');
}

// ---- Actions ---------------------------------------------------------------------------------

bool OmniRigControl::set_freq(Hz hz)
{
    // The range is checked before attaching, so a frequency that cannot be sent does not start the
    // program, and the narrowing below gets a bounded value.
    if (hz <= 0 || hz > FREQ_MASSIMA || !_assicura())
        return false;
    const QVariant f = come_intero32(hz);
    // The property is written only if the method call fails.
    return _rig->chiama(QStringLiteral("SetSimplexMode"), {f}) || _rig->imposta(QStringLiteral("Freq"), f);
}

bool OmniRigControl::set_modo(const QString& modo, bool dig_come_usbd)
{
    if (!_assicura())
        return false;
    const QString m = modo.trimmed().toUpper();
    if (m.isEmpty())
        return false;
    // "SSB" takes the upper sideband from 10 MHz up and the lower one below; if the frequency
    // cannot be read, 14 MHz stands in and gives the upper. A name not listed, such as FT8, counts
    // as digital, on the side that dig_come_usbd chooses.
    std::uint32_t bit;
    if (m == u"USB")
        bit = bit_di("pmSSB_U");
    else if (m == u"USB-D")
        bit = bit_di("pmDIG_U");
    else if (m == u"LSB")
        bit = bit_di("pmSSB_L");
    else if (m == u"LSB-D" || m == u"RTTY")
        bit = bit_di("pmDIG_L");
    else if (m == u"CW")
        bit = bit_di("pmCW_L");
    else if (m == u"CWR" || m == u"CW-R")
        bit = bit_di("pmCW_U");
    else if (m == u"AM")
        bit = bit_di("pmAM");
    else if (m == u"FM")
        bit = bit_di("pmFM");
    else if (m == u"SSB")
        bit = get_freq().value_or(14'000'000) >= 10'000'000 ? bit_di("pmSSB_U") : bit_di("pmSSB_L");
    else
        bit = dig_come_usbd ? bit_di("pmDIG_U") : bit_di("pmDIG_L");
    return _rig->imposta(QStringLiteral("Mode"), come_intero32(bit));
}

bool OmniRigControl::qsy(Hz hz, const std::optional<QString>& modo, bool dig_come_usbd, bool usa_bandplan)
{
    // A frequency the server cannot take leaves the rig alone: its mode would not fit the spot.
    if (hz <= 0 || hz > FREQ_MASSIMA)
        return false;
    // The frequency goes first because set_modo() picks the sideband of "SSB" from the frequency
    // it then reads from the rig.
    const bool frequenza = set_freq(hz);
    // The band plan outranks the mode passed in, which serves only when the plan is not used or
    // has no answer. With neither, the rig's mode is left alone.
    std::optional<QString> m = usa_bandplan ? modo_da_bandplan(static_cast<double>(hz)) : std::nullopt;
    if (!m && modo && !modo->trimmed().isEmpty())
        m = modo->trimmed();
    if (m)
        set_modo(*m, dig_come_usbd);
    return frequenza;
}

// The result is the new state, not success: false means that split is now off, and failure is the
// empty value.
std::optional<bool> OmniRigControl::toggle_split()
{
    if (!_assicura())
        return std::nullopt;
    std::optional<bool> attuale;
    if (const auto split = leggi_intero("Split")) {
        if (*split == PM_SPLIT_ON)
            attuale = true;
        else if (*split == PM_SPLIT_OFF)
            attuale = false;
    } else {
        attuale = is_split();
    }
    // An unknown state counts as off, so the toggle then asks for split on.
    const bool voluto = attuale != true;
    if (_rig->imposta(QStringLiteral("Split"), come_intero32(voluto ? PM_SPLIT_ON : PM_SPLIT_OFF)))
        return voluto;

    // The property was refused, so the methods are tried. With A at 14074000 and B at 14076000,
    // turning split on calls SetSplitMode with both, and turning it off calls SetSimplexMode with
    // A alone.
    const auto [a, b] = get_freq_ab();
    if (voluto && a && b
        && _rig->chiama(QStringLiteral("SetSplitMode"), {come_intero32(*a), come_intero32(*b)}))
        return true;
    if (!voluto && a && _rig->chiama(QStringLiteral("SetSimplexMode"), {come_intero32(*a)}))
        return false;
    return std::nullopt;
}

bool OmniRigControl::vfo_swap()
{
    if (!_assicura())
        return false;
    // Both frequencies are read before either is written: after the first write, A's old value
    // exists only here.
    const auto [a, b] = get_freq_ab();
    if (!a || !b || !_rig->imposta(QStringLiteral("FreqA"), come_intero32(*b)))
        return false;
    if (_rig->imposta(QStringLiteral("FreqB"), come_intero32(*a)))
        return true;
    // Both VFOs would now hold B: give A its own frequency back.
    _rig->imposta(QStringLiteral("FreqA"), come_intero32(*a));
    return false;
}

} // namespace ludrano
