#include "core/lettori_log.h"

#include "core/adif.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <optional>
#include <stdexcept>

namespace ludrano::lettori {

namespace {

// kHz keys of the Cabrillo frequency column, ascending: the first key less than 200 kHz
// from a frequency gives its band.
struct BandaKhz {
    qint64 khz;
    const char16_t* banda;
};
constexpr std::array<BandaKhz, 32> FREQ_MAP{{
    {1800, u"160m"},   {1900, u"160m"},   {3500, u"80m"},    {3600, u"80m"},    {3700, u"80m"},
    {5357, u"60m"},    {7000, u"40m"},    {7100, u"40m"},    {7200, u"40m"},    {10100, u"30m"},
    {10130, u"30m"},   {14000, u"20m"},   {14100, u"20m"},   {14225, u"20m"},   {18068, u"17m"},
    {18100, u"17m"},   {21000, u"15m"},   {21200, u"15m"},   {21300, u"15m"},   {24890, u"12m"},
    {24940, u"12m"},   {28000, u"10m"},   {28500, u"10m"},   {29000, u"10m"},   {50000, u"6m"},
    {51000, u"6m"},    {144000, u"2m"},   {144300, u"2m"},   {432000, u"70cm"}, {432200, u"70cm"},
    {1296000, u"23cm"}, {2320000, u"13cm"},
}};

struct ModoCabrillo {
    const char16_t* cabrillo;
    const char16_t* adif;
};
constexpr std::array<ModoCabrillo, 9> MODE_MAP{{
    {u"CW", u"CW"},
    {u"SSB", u"SSB"},
    {u"FM", u"FM"},
    {u"AM", u"AM"},
    {u"RTTY", u"RTTY"},
    {u"DG", u"FT8"},
    {u"RY", u"RTTY"},
    {u"PH", u"SSB"},
    {u"DIG", u"FT8"},
}};

QString senza_bom(QString t)
{
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    return t;
}

QString leggi_testo(const QString& path)
{
    return senza_bom(adif::leggi_file_testo(path));
}

// The first n code points of s.
QStringView primi(QStringView s, qsizetype n)
{
    qsizetype i = 0;
    for (; i < s.size() && n > 0; ++i, --n)
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    return s.first(i);
}

bool is_ascii_digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// A whole number: an optional sign and at least one ASCII digit, nothing else.
struct Intero {
    bool negativo = false;
    QStringView cifre; // without the sign and the leading zeros; empty for zero
};
std::optional<Intero> intero(QStringView s)
{
    Intero r;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        r.negativo = s[0] == u'-';
        s = s.sliced(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    for (QChar c : s)
        if (!is_ascii_digit(c))
            return std::nullopt;
    while (!s.isEmpty() && s[0] == u'0')
        s = s.sliced(1);
    r.cifre = s;
    return r;
}

// kHz written as MHz with exactly three decimals, computed on the digits so that no size
// of number overflows or rounds.
QString mhz_da_khz(const Intero& n)
{
    QString d = n.cifre.toString();
    if (d.size() < 4)
        d = QString(4 - d.size(), u'0') + d;
    QString r = d.first(d.size() - 3) + u'.' + d.last(3);
    if (n.negativo && !n.cifre.isEmpty())
        r.prepend(u'-');
    return r;
}

// The key itself is the first key within 200 kHz of it, so looking a token up by its exact
// text gives the same band as the numeric search.
QString banda_da_khz(const std::optional<Intero>& n)
{
    if (!n || n->cifre.size() > 15)
        return {}; // not a number, or far beyond every key
    const qint64 khz = (n->negativo ? -1 : 1) * n->cifre.toLongLong();
    for (const BandaKhz& b : FREQ_MAP)
        if (qAbs(khz - b.khz) < 200)
            return QString::fromUtf16(b.banda);
    return {};
}

QString modo_adif(QStringView token)
{
    const QString m = token.toString().toUpper();
    for (const ModoCabrillo& r : MODE_MAP)
        if (m == QStringView(r.cabrillo))
            return QString::fromUtf16(r.adif);
    return m;
}

bool inizia_con(QStringView riga, QStringView prefisso)
{
    return riga.startsWith(prefisso, Qt::CaseInsensitive);
}

QsoPtr record_qso(QStringView riga, const QString& stazione)
{
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    const QList<QStringView> t = riga.sliced(4).split(spazi, Qt::SkipEmptyParts);
    if (t.size() < 8)
        return nullptr;
    const QString call = t[7].toString().toUpper();
    if (adif::lunghezza(call) < 3)
        return nullptr;
    const std::optional<Intero> khz = intero(t[0]);

    static const FieldId f_call = field_id(u"call"), f_date = field_id(u"qso_date"),
                         f_time = field_id(u"time_on"), f_band = field_id(u"band"), f_freq = field_id(u"freq"),
                         f_mode = field_id(u"mode"), f_rst_s = field_id(u"rst_sent"),
                         f_rst_r = field_id(u"rst_rcvd"), f_station = field_id(u"station_callsign");
    auto q = std::make_shared<Qso>();
    q->set(f_call, call);
    q->set(f_date, t[2].toString().remove(u'-'));
    q->set(f_time, primi(t[3].toString().remove(u':'), 4));
    q->set(f_band, banda_da_khz(khz));
    q->set(f_freq, khz ? mhz_da_khz(*khz) : QString());
    q->set(f_mode, modo_adif(t[1]));
    q->set(f_rst_s, primi(t[5], 3));
    q->set(f_rst_r, t.size() > 8 ? primi(t[8], 3) : QStringView(u"59"));
    q->set(f_station, stazione.isEmpty() ? t[4].toString().toUpper() : stazione);
    q->squeeze();
    return q;
}

} // namespace

QsoList leggi_cabrillo_testo(const QString& testo)
{
    static const QRegularExpression fine_riga(QStringLiteral("\r\n|\n|\r"));
    QsoList out;
    QString stazione;
    for (QStringView riga : QStringView(testo).split(fine_riga)) {
        riga = riga.trimmed();
        if (inizia_con(riga, u"CALLSIGN:")) {
            stazione = riga.sliced(riga.indexOf(u':') + 1).trimmed().toString().toUpper();
        } else if (inizia_con(riga, u"QSO:")) {
            if (QsoPtr q = record_qso(riga, stazione))
                out.append(std::move(q));
        }
    }
    return out;
}

QsoList leggi_cabrillo(const QString& path)
{
    return leggi_cabrillo_testo(leggi_testo(path));
}

QsoList leggi_adif_puro(const QString& path)
{
    return adif::leggi_adif_tollerante(adif::fix_adif(leggi_testo(path)), adif::Ripetuti::PrimoVince, false);
}

bool is_cabrillo(const QString& path)
{
    const QString inizio = primi_caratteri(path, 200).toUpper();
    return inizio.contains(u"START-OF-LOG") || inizio.contains(u"QSO:");
}

QsoList leggi_adif(const QString& path)
{
    const auto ha_estensione = [&](QStringView ext) { return path.endsWith(ext, Qt::CaseInsensitive); };
    if (ha_estensione(u".cbr") || ha_estensione(u".log"))
        return leggi_cabrillo(path);
    if (ha_estensione(u".txt") && is_cabrillo(path))
        return leggi_cabrillo(path);
    return leggi_adif_puro(path);
}

QString primi_caratteri(const QString& path, qsizetype n)
{
    if (QFileInfo(path).isDir())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A character takes up to four bytes, so read on until n characters are decoded; the first
    // block holds what tells how the file is written, and keeps UTF-16 units whole.
    QByteArray bytes;
    qint64 blocco = qMax<qint64>(4 * n + 4, adif::BYTE_CODIFICA);
    std::optional<adif::Codifica> codifica;
    QString testo;
    while (true) {
        const QByteArray parte = f.read(blocco);
        bytes += parte;
        if (!codifica)
            codifica = adif::codifica_di(bytes);
        testo = senza_bom(adif::decodifica_testo(bytes, *codifica));
        if (adif::lunghezza(testo) >= n || parte.size() < blocco)
            break;
        blocco *= 2;
    }
    return primi(testo, n).toString();
}

} // namespace ludrano::lettori
