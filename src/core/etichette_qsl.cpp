/*
 * Decides what address labels a selection of contacts needs: the sheet format, the filters a
 * contact passes, the number of labels and sheets, and the contacts to mark as sent. Field texts
 * are trimmed and upper-cased by codice() before they meet the fixed tables, so those tables must
 * hold upper-case text. Grouping, counting and marking share one callsign key, which keeps the
 * labels, the counter and the marks in agreement. Tables and field ids are function-local statics
 * built at first use, and segna_inviati() alone writes to the contacts.
 */
#include "core/etichette_qsl.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ludrano::qsl {

namespace {

FormatoEtichetta formato(double lw, double lh, int cols, int rows, double ml, double mt, double gh, double gv,
                         const char* carta)
{
    // The values go in by position, so their order has to follow the members of FormatoEtichetta.
    return FormatoEtichetta{lw, lh, cols, rows, ml, mt, gh, gv, QString::fromLatin1(carta)};
}

QSet<QString> insieme(std::initializer_list<const char*> nomi)
{
    QSet<QString> s;
    for (const char* n : nomi)
        s.insert(QString::fromUtf8(n));
    return s;
}

// Names are matched whole against codice(), so a new entry must be upper case or digitale() will
// not find it.
const QSet<QString>& modi_digitali()
{
    static const QSet<QString> s = insieme({"FT4", "FT8", "JS8", "JT9", "Q65", "APRS", "JT65", "JT6M", "MFSK",
                                             "RTTY", "VARA", "WSPR", "PSK31", "PSK63", "FREEDV", "FSK441", "MSK144",
                                             "OLIVIA", "PACKET", "CONTESTIA"});
    return s;
}

const QSet<QString>& bande_vhf()
{
    static const QSet<QString> s = insieme(
        {"2M", "4M", "6M", "1.25M", "70CM", "33CM", "23CM", "13CM", "9CM", "6CM", "3CM", "1.25CM", "6MM"});
    return s;
}

// The match is on the whole name, so a country spelled in several ways needs an entry for each:
// "TRINIDAD & TOBAGO" and "TRINIDAD AND TOBAGO" both stand here.
const QSet<QString>& paesi_bureau()
{
    static const QSet<QString> s = insieme(
        {"ALBANIA", "ALGERIA", "ANDORRA", "ANTIGUA & BARBUDA", "ARGENTINA", "ARMENIA", "ARUBA", "AUSTRALIA",
         "AUSTRIA", "AZERBAIJAN", "BANGLADESH", "BARBADOS", "BELARUS", "BELGIUM", "BERMUDA", "BOLIVIA",
         "BOSNIA & HERZEGOVINA", "BOSNIA-HERZEGOVINA", "BRAZIL", "BRITISH VIRGIN ISLANDS", "BRUNEI", "BULGARIA",
         "CANADA", "CHILE", "CHINA", "COLOMBIA", "COSTA RICA", "COTE D'IVOIRE", "CROATIA", "CUBA", "CURACAO",
         "CYPRUS", "CZECH REPUBLIC", "DEMOCRATIC REPUBLIC OF CONGO", "DENMARK", "DJIBOUTI", "DOMINICA",
         "DOMINICAN REPUBLIC", "ECUADOR", "EL SALVADOR", "ENGLAND", "ESTONIA", "FAROE ISLANDS", "FIJI", "FINLAND",
         "FRANCE", "FRENCH POLYNESIA", "GABON", "GERMANY", "GHANA", "GIBRALTAR", "GREECE", "GRENADA", "GUATEMALA",
         "GUYANA", "HONDURAS", "HONG KONG", "HUNGARY", "ICELAND", "INDIA", "INDONESIA", "IRAQ", "IRELAND", "ISRAEL",
         "ITALY", "IVORY COAST", "JAMAICA", "JAPAN", "JORDAN", "KAZAKHSTAN", "KENYA", "KOREA", "KOSOVO", "KUWAIT",
         "LATVIA", "LEBANON", "LIBERIA", "LIECHTENSTEIN", "LITHUANIA", "LUXEMBOURG", "MALAYSIA", "MALI", "MALTA",
         "MOLDOVA", "MONACO", "MONGOLIA", "MOZAMBIQUE", "NAMIBIA", "NETHERLANDS", "NEW CALEDONIA", "NEW ZEALAND",
         "NICARAGUA", "NIGERIA", "NORTH MACEDONIA", "NORTHERN IRELAND", "NORWAY", "OMAN", "PAKISTAN", "PANAMA",
         "PARAGUAY", "PERU", "PHILIPPINES", "POLAND", "PORTUGAL", "QATAR", "REPUBLIC OF GEORGIA", "REPUBLIC OF KOREA",
         "ROMANIA", "RUSSIA", "SAINT HELENA", "SAN MARINO", "SCOTLAND", "SENEGAL", "SERBIA", "SINGAPORE", "SLOVAKIA",
         "SLOVENIA", "SOUTH AFRICA", "SOUTH KOREA", "SPAIN", "SRI LANKA", "SWEDEN", "SWITZERLAND", "SYRIA", "TAIWAN",
         "TAJIKISTAN", "TANZANIA", "THAILAND", "TRINIDAD & TOBAGO", "TRINIDAD AND TOBAGO", "TUNISIA", "TURKEY",
         "TURKMENISTAN", "TURKS & CAICOS ISLANDS", "UGANDA", "UKRAINE", "UNITED KINGDOM", "UNITED STATES",
         "UNITED STATES OF AMERICA", "URUGUAY", "USA", "UZBEKISTAN", "VENEZUELA", "WALES", "WESTERN SAMOA",
         "ZAMBIA"});
    return s;
}

// The status field decides first and the date speaks only when the status is blank. A status "N"
// with the date "20240105" gives false; a blank status with that date gives true, and with
// "00000000" false.
bool data_rilevante(const Qso& q, QStringView campo_stato, QStringView campo_data, bool accetta_v)
{
    const QString stato = codice(q, campo_stato);
    if (stato == u"Y" || (accetta_v && stato == u"V"))
        return true;
    if (!stato.isEmpty())
        return false;
    const QString data = q.get(campo_data).trimmed();
    return !data.isEmpty() && data != u"00000000";
}

// The callsign's field, looked up once: the passes over a whole selection read it from every
// contact.
FieldId campo_call()
{
    static const FieldId id = field_id(u"call");
    return id;
}

} // namespace

const FormatiQsl& formati_predefiniti()
{
    // The order matters, because formato_predefinito() takes its entry by position. Each grid must
    // fit its sheet: in the first format four 51 mm columns after a 3 mm margin end at 207 of 210
    // mm, and eleven 27 mm rows use the full 297 mm, which leaves nothing for a top margin.
    static const FormatiQsl f = {
        {QStringLiteral("Personalizzato  51x27mm  — 4x11 = 44/A4"), formato(51.0, 27.0, 4, 11, 3.0, 0.0, 0.0, 0.0, "A4")},
        // Three 70 mm columns fill the 210 mm sheet from its left edge, and eight 36 mm rows
        // leave 9 mm above them: the margins nearest to 5 and 11 mm that keep labels whole.
        {QStringLiteral("Personalizzato  70x36mm  — 3x8 = 24/A4"), formato(70.0, 36.0, 3, 8, 0.0, 9.0, 0.0, 0.0, "A4")},
        {QStringLiteral("Avery L7159     63.5x33.9mm — 3x8 = 24/A4"),
         formato(63.5, 33.9, 3, 8, 7.2, 13.5, 2.5, 0.0, "A4")},
        {QStringLiteral("Avery L7160     63.5x38.1mm — 3x7 = 21/A4"),
         formato(63.5, 38.1, 3, 7, 7.2, 15.1, 2.5, 0.0, "A4")},
        {QStringLiteral("Avery L7163     99.1x38.1mm — 2x7 = 14/A4"),
         formato(99.1, 38.1, 2, 7, 4.7, 15.1, 2.5, 0.0, "A4")},
        {QStringLiteral("Avery 5160      66.7x25.4mm — 3x10 = 30/Letter"),
         formato(66.7, 25.4, 3, 10, 4.8, 12.7, 3.2, 0.0, "LETTER")},
    };
    return f;
}

QString formato_predefinito()
{
    // Index 1 is the 70x36mm format; an entry inserted before it would change the default.
    return formati_predefiniti()[1].first;
}

// The whole menu text is the key, including its runs of blanks, and case counts.
bool e_predefinito(const QString& nome)
{
    for (const auto& [n, f] : formati_predefiniti())
        if (n == nome)
            return true;
    return false;
}

QString voce_formato_personalizzato()
{
    return QStringLiteral("▶ Formato personalizzato…");
}

QString decimale(double v)
{
    // The shortest form gives "11" for 11.0, hence the added ".0". Text with an exponent stays as
    // it is, since "1e+20.0" would not read back as a number.
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u"inf") && !s.contains(u"nan"))
        s += QStringLiteral(".0");
    return s;
}

std::optional<double> leggi_decimale(const QString& testo)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(testo.trimmed(), &ok);
    // The conversion itself takes "nan" and "inf" as valid, so they are refused here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> leggi_intero(const QString& testo)
{
    const QString t = testo.trimmed();
    bool ok = false;
    const int v = QLocale::c().toInt(t, &ok);
    if (ok)
        return v;
    // Digits beyond the range stand for its nearest end.
    static const QRegularExpression cifre(QStringLiteral("^[+-]?[0-9]+$"));
    // The conversion fails alike for junk and for a number too large, and this test tells them
    // apart: "3000000000" goes on to the upper end of int, "-3000000000" to the lower, while "4.0"
    // and blank text give nothing.
    if (!cifre.match(t).hasMatch())
        return std::nullopt;
    return t.startsWith(u'-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

std::optional<QColor> colore_esadecimale(const QString& testo)
{
    // The form is checked before QColor sees the text, because its constructor also takes colour
    // names and shorter forms such as "#RGB".
    static const QRegularExpression forma(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!forma.match(testo).hasMatch())
        return std::nullopt;
    return QColor(testo);
}

QString nome_file_sicuro(const QString& nome)
{
    QString out = nome;
    // Characters are replaced one for one, control characters included, so the length stays the
    // same and an empty name stays empty.
    for (QChar& c : out)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    return out;
}

QString codice(const Qso& q, QStringView campo)
{
    // The name is looked up at each call; loops over many contacts keep a FieldId and use the
    // other overload.
    return codice(q, find_field_id(campo));
}

QString codice(const Qso& q, FieldId campo)
{
    return q.get(campo).trimmed().toUpper();
}

bool inviato(const Qso& q)
{
    // As codice() == "Y", read in place: the grid, the counters and the marks of a print
    // ask it of every contact.
    static const FieldId qsl_sent = field_id(u"qsl_sent");
    return q.view(qsl_sent).trimmed().compare(u"Y", Qt::CaseInsensitive) == 0;
}

bool conferma_lotw(const Qso& q)
{
    // LoTW counts the status "V" as confirmed besides "Y"; the eQSL test below takes "Y" alone.
    return data_rilevante(q, u"lotw_qsl_rcvd", u"lotw_qslrdate", true);
}

bool conferma_eqsl(const Qso& q)
{
    return data_rilevante(q, u"eqsl_qsl_rcvd", u"eqsl_qslrdate", false);
}

bool digitale(const Qso& q)
{
    // Either field is enough: mode "PSK" is not in the table, but with submode "PSK31" the contact
    // counts as digital.
    return modi_digitali().contains(codice(q, u"mode")) || modi_digitali().contains(codice(q, u"submode"));
}

bool vhf_o_satellite(const Qso& q)
{
    if (!q.get(u"sat_name").trimmed().isEmpty() || bande_vhf().contains(codice(q, u"band")))
        return true;
    // The frequency is consulted when neither satellite nor band has settled it. "50.0" passes,
    // "14.074" does not, and text that is not a number counts as no match.
    const auto mhz = leggi_decimale(q.get(u"freq"));
    return mhz && *mhz >= 50.0;
}

bool ha_bureau(const Qso& q)
{
    const QString paese = codice(q, u"country");
    return !paese.isEmpty() && paesi_bureau().contains(paese);
}

bool paese_usa(const QString& paese)
{
    // The comparison is exact, so the caller passes text already in upper case, as codice()
    // returns it.
    return paese == u"UNITED STATES" || paese == u"USA" || paese == u"UNITED STATES OF AMERICA";
}

QString ora_breve(const QString& t)
{
    if (t.size() < 4)
        return t;
    // The cut is by position and expects digits without separators: "0932" and "093215" both give
    // "09:32".
    return t.left(2) + u':' + t.mid(2, 2);
}

QList<QsoList> raggruppa_per_call(const QsoList& qsos, int per_etichetta)
{
    // etichette() applies the same limits; the two must stay alike or the counter will differ from
    // the labels made.
    const int run = std::clamp(per_etichetta, 1, 3);
    QStringList ordine;
    QHash<QString, QsoList> per_call;
    for (const QsoPtr& q : qsos) {
        const QString call = codice(*q, campo_call());
        auto it = per_call.find(call);
        if (it == per_call.end()) {
            // QHash keeps no order, so the first appearance of each callsign is recorded apart.
            // Contacts with a blank callsign share one empty key and form a group of their own.
            ordine << call;
            it = per_call.insert(call, {});
        }
        it->append(q);
    }
    QList<QsoList> out;
    for (const QString& call : ordine) {
        const QsoList& l = per_call[call];
        // Seven contacts of one callsign with run 3 give lists of 3, 3 and 1, since mid() stops at
        // the end of the list.
        for (qsizetype i = 0; i < l.size(); i += run)
            out.append(l.mid(i, run));
    }
    return out;
}

int etichette(const QsoList& selezionati, bool raggruppa, int per_etichetta)
{
    const int run = std::clamp(per_etichetta, 1, 3);
    if (!raggruppa)
        return static_cast<int>(selezionati.size());
    QHash<QString, int> per_call;
    for (const QsoPtr& q : selezionati)
        ++per_call[codice(*q, campo_call())];
    int n = 0;
    // Rounds up per callsign: 7 contacts with run 3 give (7 + 2) / 3 = 3 labels. Rounding the
    // overall total would be too low, as two callsigns never share a label.
    for (int c : per_call)
        n += (c + run - 1) / run;
    return n;
}

QString testo_contatore(const QsoList& selezionati, bool raggruppa, int visibili, int per_foglio,
                        int per_etichetta)
{
    const int n = static_cast<int>(selezionati.size());
    const int labels = etichette(selezionati, raggruppa, per_etichetta);
    const QString prima = raggruppa && n > 0 ? QStringLiteral("%1 QSO = %2 etichette").arg(n).arg(labels)
                                             : QStringLiteral("%1 etichette").arg(labels);
    QString seconda;
    // The test on per_foglio also guards the division. For 3 labels on sheets of 24, fogli is (3 +
    // 23) / 24 = 1 and mancano is 24 - 3 = 21.
    if (labels > 0 && per_foglio > 0) {
        const int fogli = (labels + per_foglio - 1) / per_foglio;
        const int mancano = fogli * per_foglio - labels;
        seconda = QStringLiteral("  |  %1 %2").arg(fogli).arg(fogli == 1 ? QStringLiteral("foglio")
                                                                       : QStringLiteral("fogli"));
        seconda += mancano == 0 ? QStringLiteral(" completi") : QStringLiteral(" — mancano %1").arg(mancano);
    } else {
        seconda = QStringLiteral("  |  %1/foglio").arg(per_foglio);
    }
    return prima + QStringLiteral(" / %1 vis.").arg(visibili) + seconda;
}

int segna_inviati(const QsoList& qsos, const QSet<QString>& calls, const QDate& oggi, bool solo_nuovi,
                  int* cambiati)
{
    static const FieldId qsl_sent = field_id(u"qsl_sent");
    static const FieldId qslsdate = field_id(u"qslsdate");
    const QString data = oggi.toString(QStringLiteral("yyyyMMdd"));
    int segnati = 0;
    int diversi = 0;
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        prefetch_avanti(qsos, i);
        const QsoPtr& q = qsos[i];
        if (!calls.contains(codice(*q, campo_call())) || (solo_nuovi && inviato(*q)))
            continue;
        ++segnati;
        // Read before the write below, which would hide the difference. The comparison is exact,
        // so a "y", already sent for inviato(), is rewritten as "Y" and counts as changed.
        bool cambia = q->view(qsl_sent) != u"Y";
        q->set(qsl_sent, u"Y");
        // A date already there is kept, so marking a contact again does not move the day it was
        // first sent.
        if (!q->contains_id(qslsdate)) {
            q->set(qslsdate, data);
            cambia = true;
        }
        diversi += cambia ? 1 : 0;
    }
    if (cambiati)
        *cambiati = diversi;
    return segnati;
}

// The set uses the key that segna_inviati() looks up, so it can be passed there as `calls`. A
// blank callsign enters as the empty string and then matches the contacts without one.
QSet<QString> nominativi(const QsoList& qsos)
{
    QSet<QString> out;
    for (const QsoPtr& q : qsos)
        out.insert(codice(*q, campo_call()));
    return out;
}

} // namespace ludrano::qsl
