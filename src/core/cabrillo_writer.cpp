/*
 * Turns a header form and a list of contacts into a Cabrillo 3.0 log. Header values and contact
 * fields are first reduced to ASCII, then testo_cabrillo joins them into lines ending in a line
 * feed, bytes_cabrillo converts the line ends for the platform, and scrivi_cabrillo hands the
 * bytes to the file writer. Contacts lacking a call or a date are left out of the log, and
 * non_scrivibili counts them by the same test.
 */
#include "core/cabrillo_writer.h"

#include "config.h"
#include "core/file_atomico.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace ludrano::cabrillo {

namespace {

// Lower-case ADIF band to the frequency written in kHz when a contact has no usable freq.
struct BandaKhz {
    const char16_t* banda;
    qint64 khz;
};
// The band names must stay in lower case, since frequenza lowers the contact's band and then
// compares exactly.
constexpr std::array<BandaKhz, 14> FREQ_MAP{{
    {u"160m", 1800},  {u"80m", 3500},   {u"60m", 5357},   {u"40m", 7000},    {u"30m", 10100},
    {u"20m", 14000},  {u"17m", 18068},  {u"15m", 21000},  {u"12m", 24890},   {u"10m", 28000},
    {u"6m", 50000},   {u"2m", 144000},  {u"70cm", 432000}, {u"23cm", 1296000},
}};
// Also used when the contact has no band at all.
constexpr qint64 kKhzSenzaBanda = 14000;

struct ModoCabrillo {
    const char16_t* adif;
    const char16_t* cabrillo;
};
// Modes not listed pass through unchanged, so CW stays CW. The keys are upper case because riga
// capitalises the mode before the lookup.
constexpr std::array<ModoCabrillo, 10> MODI{{
    {u"FT8", u"DG"},   {u"FT4", u"DG"},   {u"WSPR", u"DG"}, {u"JT65", u"DG"}, {u"JT9", u"DG"},
    {u"MFSK", u"DG"},  {u"PSK31", u"RY"}, {u"PSK63", u"RY"}, {u"RTTY", u"RY"}, {u"SSB", u"PH"},
}};

#ifdef Q_OS_WIN
constexpr char kFineRigaCabrillo[] = "\r\n";
#else
constexpr char kFineRigaCabrillo[] = "\n";
#endif

// The text in ASCII, one character per code point: "?" outside ASCII, a blank for a
// control character. Widths and cuts done afterwards therefore count code points.
QString ascii(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20 || c == 0x7F) {
            out += u' ';
        } else if (c < 0x80) {
            out += QChar(c);
        } else {
            out += u'?';
            // A character outside the basic plane takes two UTF-16 units; skipping the second
            // gives one "?" and not two.
            if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return out;
}

// ASCII digits only: QChar::isDigit would also accept digits of other scripts, which the
// arithmetic on '0' cannot handle.
bool cifra(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Whole kHz of a decimal text in MHz, the fraction dropped, computed on the digits so that
// 2.002 gives 2002 (a double would give 2001.999...). Nothing for a text that is no finite
// number, or for an absurd size.
std::optional<qint64> khz_da_mhz(QStringView testo)
{
    const QStringView s = testo.trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negativo = s[i++] == u'-';
    QString cifre;
    qint64 decimali = 0;
    bool punto = false;
    for (; i < s.size(); ++i) {
        if (cifra(s[i])) {
            // Leading zeros are not stored, so the length of cifre counts significant digits, but
            // decimals are still counted below. For 0.05 cifre is "5" with 2 decimals, the scale
            // is 1 and the result 50 kHz.
            if (!(cifre.isEmpty() && s[i] == u'0'))
                cifre += s[i];
            if (punto)
                ++decimali;
        } else if (s[i] == u'.' && !punto) {
            punto = true;
        } else {
            break;
        }
    }
    const qsizetype fine_mantissa = i;
    // At least one digit is required in the mantissa, so an empty text, a lone sign or a lone
    // point is no number.
    if (fine_mantissa == 0 || !std::any_of(s.begin(), s.begin() + fine_mantissa, cifra))
        return std::nullopt;
    qint64 esponente = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool neg_esp = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            neg_esp = s[i++] == u'-';
        const qsizetype inizio = i;
        // The cap keeps a very long exponent from overflowing; the loop still consumes all its
        // digits, so the end-of-text check below stays valid.
        for (; i < s.size() && cifra(s[i]); ++i)
            esponente = std::min<qint64>(esponente * 10 + (s[i].unicode() - '0'), 1'000'000);
        if (i == inizio)
            return std::nullopt;
        if (neg_esp)
            esponente = -esponente;
    }
    // Anything left over, such as a unit after the number, rejects the whole text.
    if (i != s.size())
        return std::nullopt;

    // value × 1000 = digits × 10^scala
    const qint64 scala = esponente - decimali + 3;
    // A negative scale cuts digits off the end, which drops the fraction without rounding: 14.0745
    // has digits 140745 and scale -1, giving 14074. When the cut takes every digit the value is
    // below 1 kHz and becomes 0.
    if (scala < 0) {
        if (-scala >= cifre.size())
            cifre.clear();
        else
            cifre.chop(-scala);
    } else if (!cifre.isEmpty()) {
        // Eighteen digits always fit in a qint64. Testing before the zeros are appended also keeps
        // a huge exponent from building a huge string.
        if (cifre.size() + scala > 18)
            return std::nullopt;
        cifre += QString(scala, u'0');
    }
    const qint64 khz = cifre.isEmpty() ? 0 : cifre.toLongLong();
    return negativo ? -khz : khz;
}

// A record value as one column of the line: in ASCII, every blank inside it dropped (a
// parser splits the line at blanks, so "I1 ABC" would shift every later field), or the
// default when nothing is left.
QString parola(const Qso& q, QStringView nome, const QString& predefinito = {})
{
    QString v = ascii(q.view(nome));
    // Tabs and line breaks go too, because ascii has already turned control characters into
    // blanks; a line break left in would split the QSO line.
    v.removeIf([](QChar c) { return c == u' '; });
    return v.isEmpty() ? predefinito : v;
}

QString frequenza(const Qso& q)
{
    // No radio works on a negative frequency: such a value counts as missing.
    if (const auto khz = khz_da_mhz(q.view(u"freq")); khz && *khz >= 0)
        return QString::number(*khz);
    const QString banda = q.get(u"band").toLower();
    for (const BandaKhz& b : FREQ_MAP)
        if (banda == QStringView(b.banda))
            return QString::number(b.khz);
    return QString::number(kKhzSenzaBanda);
}

// The comparison is case-sensitive, so the caller passes the mode in capitals.
QString modo(const QString& modo_adif)
{
    for (const ModoCabrillo& m : MODI)
        if (modo_adif == QStringView(m.adif))
            return QString::fromUtf16(m.cabrillo);
    return modo_adif;
}

QString data_cabrillo(QString d)
{
    // Eight characters are taken as YYYYMMDD and become YYYY-MM-DD; only the length is checked,
    // and a text of any other length is kept as it is.
    if (d.size() == 8)
        return d.left(4) + u'-' + d.mid(4, 2) + u'-' + d.mid(6);
    return d;
}

// The line for a callsign already in its header form.
QString riga(const Qso& q, QString callsign)
{
    // The header form may keep inner blanks, and parola returns its default without cleaning it,
    // so they are removed here before the callsign serves as a column.
    callsign.remove(u' ');
    const QChar b = u' ';
    QString r = QStringLiteral("QSO: ");
    // The justified widths are minimums and do not cut: 1296000 has seven characters and moves the
    // rest of the line by one. The blank added after each field is what keeps neighbours apart.
    r += frequenza(q).rightJustified(6) + b;
    r += modo(parola(q, u"mode", QStringLiteral("SSB")).toUpper()).leftJustified(2) + b;
    r += data_cabrillo(parola(q, u"qso_date")) + b;
    // Only hours and minutes are kept: a time of 123456 is written as 1234.
    r += parola(q, u"time_on", QStringLiteral("0000")).left(4) + b;
    r += parola(q, u"station_callsign", callsign).leftJustified(13) + b;
    r += parola(q, u"rst_sent", QStringLiteral("59")).left(3) + b;
    r += parola(q, u"stx", QStringLiteral("001")).leftJustified(6) + b;
    // Call and date have no default, so an empty one would leave a gap and shift the columns for a
    // parser. testo_cabrillo avoids this by testing scrivibile first; a direct caller of riga_qso
    // has to do the same.
    r += parola(q, u"call").toUpper().leftJustified(13) + b;
    r += parola(q, u"rst_rcvd", QStringLiteral("59")).left(3) + b;
    r += parola(q, u"srx", QStringLiteral("001"));
    return r;
}

} // namespace

Intestazione Intestazione::predefinita(const QString& callsign_stazione)
{
    // One normalised callsign fills two of the positional values below, so their order must match
    // the members of Intestazione.
    const QString call = callsign_stazione.trimmed().toUpper();
    return {call,
            QString::fromLatin1(CONTEST_PREDEFINITO),
            QStringLiteral("SINGLE-OP"),
            QStringLiteral("ALL"),
            QStringLiteral("SSB"),
            QStringLiteral("HIGH"),
            call,
            {},
            {},
            QStringLiteral("0")};
}

std::vector<CampoModulo> campi_modulo()
{
    // Built anew at each call, so the label obtained through T is looked up every time. Each entry
    // carries a pointer to the header member it edits, so a form can read and write the fields in
    // a loop.
    return {
        {QStringLiteral("Callsign:"), {}, QStringLiteral("CALLSIGN"), &Intestazione::callsign},
        {T("cm_contest"), {}, QStringLiteral("CONTEST"), &Intestazione::contest},
        {QStringLiteral("Category-Op:"), {}, QStringLiteral("CATEGORY-OPERATOR"), &Intestazione::categoria_operatore},
        {QStringLiteral("Category-Band:"), {}, QStringLiteral("CATEGORY-BAND"), &Intestazione::categoria_banda},
        {QStringLiteral("Category-Mode:"), {}, QStringLiteral("CATEGORY-MODE"), &Intestazione::categoria_modo},
        {QStringLiteral("Category-Power:"), {}, QStringLiteral("CATEGORY-POWER"), &Intestazione::categoria_potenza},
        {QStringLiteral("Operators:"), {}, QStringLiteral("OPERATORS"), &Intestazione::operatori},
        {QStringLiteral("Club:"), QStringLiteral("Nome club (opz.)"), QStringLiteral("CLUB"), &Intestazione::club},
        {QStringLiteral("Location:"), QStringLiteral("es. ITA / EU"), QStringLiteral("LOCATION"),
         &Intestazione::location},
        {QStringLiteral("Claimed-Score:"), {}, QStringLiteral("CLAIMED-SCORE"), &Intestazione::claimed_score},
    };
}

QString valore_intestazione(const QString& testo)
{
    return ascii(testo).trimmed();
}

QString callsign_intestazione(const QString& testo)
{
    // Capitals come before the ASCII reduction, as some letters only become ASCII when raised: "ß"
    // gives "SS", while the other order would give "?".
    return valore_intestazione(testo.toUpper());
}

bool scrivibile(const Qso& q)
{
    // Tested on the cleaned values, so a call made only of blanks counts as missing, just as it
    // would print.
    return !parola(q, u"call").isEmpty() && !parola(q, u"qso_date").isEmpty();
}

qsizetype non_scrivibili(const QsoList& qsos)
{
    return std::count_if(qsos.begin(), qsos.end(), [](const QsoPtr& q) { return !scrivibile(*q); });
}

QString riga_qso(const Qso& q, const QString& callsign)
{
    return riga(q, callsign_intestazione(callsign));
}

QString testo_cabrillo(const Intestazione& h, const QsoList& qsos)
{
    const QString callsign = callsign_intestazione(h.callsign);
    QString t;
    // A rough size, about 90 characters a contact, to avoid repeated reallocation; a longer text
    // still grows normally.
    t.reserve(512 + qsos.size() * 90);
    const auto linea = [&t](const QString& s) {
        t += s;
        t += u'\n';
    };
    // Writes the tag even when its value is empty, whereas se_presente leaves the whole line out.
    const auto sempre = [&](const char* tag, const QString& v) { linea(QLatin1String(tag) + QStringLiteral(": ") + v); };
    const auto se_presente = [&](const char* tag, const QString& testo) {
        const QString v = valore_intestazione(testo);
        if (!v.isEmpty())
            sempre(tag, v);
    };
    // Cleaned before the emptiness test below, so a score of blanks also becomes 0.
    const QString punteggio = valore_intestazione(h.claimed_score);

    linea(QStringLiteral("START-OF-LOG: 3.0"));
    sempre("CONTEST", valore_intestazione(h.contest));
    sempre("CALLSIGN", callsign);
    sempre("CATEGORY-OPERATOR", valore_intestazione(h.categoria_operatore));
    sempre("CATEGORY-BAND", valore_intestazione(h.categoria_banda));
    sempre("CATEGORY-MODE", valore_intestazione(h.categoria_modo));
    sempre("CATEGORY-POWER", valore_intestazione(h.categoria_potenza));
    se_presente("OPERATORS", h.operatori);
    se_presente("CLUB", h.club);
    se_presente("LOCATION", h.location);
    sempre("CLAIMED-SCORE", punteggio.isEmpty() ? QStringLiteral("0") : punteggio);
    linea(QStringLiteral("CREATED-BY: ADIF VEK 2.5"));
    linea({});
    for (const QsoPtr& q : qsos)
        if (scrivibile(*q))
            linea(riga(*q, callsign));
    linea(QStringLiteral("END-OF-LOG:"));
    return t;
}

QByteArray bytes_cabrillo(const Intestazione& h, const QsoList& qsos)
{
    // Loses nothing, because header values and QSO fields have already been reduced to ASCII.
    QByteArray b = testo_cabrillo(h, qsos).toLatin1();
    // The text holds bare line feeds only, since ascii blanks any carriage return in the values;
    // the replacement therefore cannot double one.
    if (qstrcmp(kFineRigaCabrillo, "\n") != 0)
        b.replace('\n', kFineRigaCabrillo);
    return b;
}

void scrivi_cabrillo(const QString& path, const Intestazione& h, const QsoList& qsos)
{
    // The whole log is built in memory before the writer is called.
    scrivi_file_atomico(path, bytes_cabrillo(h, qsos));
}

QString nome_proposto(const QString& filepath, const QString& contest)
{
    // Only the last suffix is dropped: log.2m.adi with contest TEST proposes log.2m_TEST.cbr.
    // Without a file path the stem is "contest".
    const QString stem = filepath.isEmpty() ? QStringLiteral("contest") : QFileInfo(filepath).completeBaseName();
    return stem + u'_' + contest + QStringLiteral(".cbr");
}

} // namespace ludrano::cabrillo
