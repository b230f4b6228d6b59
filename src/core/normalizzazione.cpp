/*
 * Edits records through the shared pointers in the list it is given, so the changes show wherever
 * those records are held and no list is returned. Fields are addressed by ids resolved once, and
 * the band plan, satellite and DXCC lookups supply the values. The repairs return counts that feed
 * the messages. The field names collected by fase1_omogenizza are what campi_assenti compares with
 * the schema, and its missing critical fields go to prefisso_messaggi.
 */
#include "core/normalizzazione.h"

#include "config.h"
#include "utils/bandplan.h"
#include "utils/satellite_nomi.h"
#include "utils/dxcc.h"

#include <QDate>

#include <algorithm>
#include <set>
#include <vector>

namespace ludrano::normalizza {

// Lower case, like the field names the rest of the code asks for. fase1_omogenizza marks them as
// seen beforehand, so they are neither listed nor spread to other records.
const std::array<const char*, 6> ESCLUDI = {"adif_ver",          "programid", "programversion", "created_timestamp",
                                            "app_l4ong_qso_confirmations", "app_l4ong_qso_award_references"};
const std::array<const char*, 1> CAMPI_CRITICI = {"country"};

using P = CampoSchema::Predefinito;
// The rows and the 31 must change together, here and in the header: with a row too few the last
// entry has a null name, and campi_assenti would offer a field without a name. The third column is
// read for Fisso rows alone.
const std::array<CampoSchema, 31> SCHEMA = {{
    {"STATION_CALLSIGN", P::Nominativo, "", "Callsign TX"},
    {"OPERATOR", P::Nominativo, "", "Operatore"},
    {"OWNER_CALLSIGN", P::Nominativo, "", "Owner"},
    {"MY_GRIDSQUARE", P::Dettagli, "", "Locator"},
    {"MY_NAME", P::Vuoto, "", "Nome"},
    {"MY_COUNTRY", P::Vuoto, "", "Paese"},
    {"MY_CQ_ZONE", P::Vuoto, "", "CQ Zone"},
    {"MY_ITU_ZONE", P::Vuoto, "", "ITU Zone"},
    {"MY_DXCC", P::Vuoto, "", "DXCC"},
    {"MY_CITY", P::Vuoto, "", "Citta"},
    {"MY_STATE", P::Vuoto, "", "Provincia"},
    {"MY_POSTAL_CODE", P::Vuoto, "", "CAP"},
    {"MY_LAT", P::Vuoto, "", "Lat"},
    {"MY_LON", P::Vuoto, "", "Lon"},
    {"QSL_SENT", P::Fisso, "N", "QSL inv"},
    {"QSL_RCVD", P::Fisso, "N", "QSL ric"},
    {"QSL_SENT_VIA", P::Fisso, "D", "Via"},
    {"QSL_RCVD_VIA", P::Fisso, "D", "Via"},
    {"EQSL_QSL_SENT", P::Fisso, "N", "eQSL inv"},
    {"EQSL_QSL_RCVD", P::Fisso, "N", "eQSL ric"},
    {"LOTW_QSL_SENT", P::Fisso, "N", "LoTW inv"},
    {"LOTW_QSL_RCVD", P::Fisso, "N", "LoTW ric"},
    {"CLUBLOG_QSO_UPLOAD_STATUS", P::Fisso, "N", "ClubLog"},
    {"HRDLOG_QSO_UPLOAD_STATUS", P::Fisso, "N", "HRDLog"},
    {"QRZCOM_QSO_UPLOAD_STATUS", P::Fisso, "N", "QRZ"},
    {"HAMQTH_QSO_UPLOAD_STATUS", P::Fisso, "N", "HamQTH"},
    {"QSO_COMPLETE", P::Fisso, "Y", "Completo"},
    {"QSO_RANDOM", P::Fisso, "N", "Casuale"},
    {"SWL", P::Fisso, "N", "SWL"},
    {"APP_L4ONG_CONTEST", P::Fisso, "N", "Contest"},
    {"APP_L4ONG_SATELLITE_QSO", P::Fisso, "N", "Satellite"},
}};

namespace {

struct Id {
    FieldId call = field_id(u"call"), band = field_id(u"band"), mode = field_id(u"mode"),
            country = field_id(u"country"), gridsquare = field_id(u"gridsquare"), qso_date = field_id(u"qso_date"),
            time_on = field_id(u"time_on"), freq = field_id(u"freq"), sat_name = field_id(u"sat_name"),
            prop_mode = field_id(u"prop_mode"), dxcc = field_id(u"dxcc"), cont = field_id(u"cont");
};
const Id& ids()
{
    // Built on the first call rather than at program start, then shared; C++ runs this
    // initialization once even if threads arrive together.
    static const Id i;
    return i;
}

// Compares the text, not the number, so just these spellings count as zero. The caller trims
// first.
bool frequenza_zero(QStringView f)
{
    return f.isEmpty() || f == u"0" || f == u"0.0" || f == u"0.000" || f == u"0.000000";
}

} // namespace

bool banda_non_valida(QStringView banda)
{
    // A band is real when the band plan has a default frequency for it, so no second list of bands
    // has to be kept in step.
    return _freq_da_banda(banda.trimmed().toString().toLower()).isEmpty();
}

int correggi_banda_satellite(const QsoList& qsos)
{
    const Id& id = ids();
    int n = 0;
    for (const QsoPtr& q : qsos) {
        const QString sat = q->get(id.sat_name);
        // Either sign is enough: a satellite name, or propagation mode SAT in any case.
        if (sat.trimmed().isEmpty() && q->view(id.prop_mode).trimmed().toString().toUpper() != u"SAT")
            continue;
        if (!banda_non_valida(q->view(id.band)))
            continue;
        const QString tipica = _banda_da_satellite(sat);
        // Without a typical band the record stays as it was and is not counted.
        if (tipica.isEmpty())
            continue;
        q->set(id.band, tipica.toUpper());
        // A frequency already logged is kept; only a blank one is filled. The count below is per
        // record, even when both fields were written.
        if (q->view(id.freq).trimmed().isEmpty())
            q->set(id.freq, _freq_da_banda(tipica));
        ++n;
    }
    return n;
}

EsitoFase1 fase1_omogenizza(const QsoList& qsos)
{
    const Id& id = ids();
    EsitoFase1 r;

    // The log's fields in the order they first appear, as ids: one hash per name, not per field.
    std::vector<bool> visto;
    std::vector<FieldId> campi;
    for (const char* e : ESCLUDI) {
        const FieldId x = field_id(QString::fromLatin1(e));
        // The table is indexed by field id and grows on demand; the size test must come before
        // each read, because an id can lie beyond the current end.
        if (x >= visto.size())
            visto.resize(x + 1, false);
        visto[x] = true; // never counted as a field of the log
    }
    for (const QsoPtr& q : qsos)
        for (int i = 0; i < q->size(); ++i) {
            const FieldId x = q->id_at(i);
            if (x < visto.size() && visto[x])
                continue;
            if (x >= visto.size())
                visto.resize(x + 1, false);
            visto[x] = true;
            campi.push_back(x);
        }
    for (FieldId x : campi)
        r.campi.insert(field_name(x));
    // Tests field names, not values. An empty log has no names, so it reports every critical field
    // as missing.
    for (const char* c : CAMPI_CRITICI)
        if (!r.campi.contains(QLatin1String(c)))
            r.critici_assenti << QString::fromLatin1(c);
    r.critici_assenti.sort();

    std::vector<FieldId> da_spandere;
    // The steps below handle these two. Spreading them here would add an empty frequency, counted
    // once, and then count the same field again when the band supplies its value.
    for (FieldId x : campi)
        if (x != id.freq && x != id.band)
            da_spandere.push_back(x);

    for (const QsoPtr& q : qsos) {
        for (FieldId x : da_spandere)
            if (!q->contains_id(x)) {
                q->set(x, QStringView());
                ++r.n;
            }
        const QString banda = q->view(id.band).trimmed().toString();
        if (!banda.isEmpty()) {
            // A missing frequency is added even when the band is unknown. It then goes in empty: n
            // grows by 1 and non_vuoti by 0, since the bool adds as 0 or 1.
            if (!q->contains_id(id.freq)) {
                const QString f = _freq_da_banda(banda);
                q->set(id.freq, f);
                ++r.n;
                r.non_vuoti += !f.isEmpty();
            } else if (frequenza_zero(q->view(id.freq).trimmed())) {
                const QString f = _freq_da_banda(banda);
                // Here the field already exists, so an unknown band leaves the old value in place
                // and nothing is counted.
                if (!f.isEmpty()) {
                    q->set(id.freq, f);
                    ++r.n;
                    ++r.non_vuoti;
                }
            }
        }
        // Uses the band as read before the frequency step, so one record is filled in one
        // direction only. With both blank, neither field is written.
        if (banda.isEmpty()) {
            const QStringView f = q->view(id.freq).trimmed();
            if (!f.isEmpty()) {
                const QString b = _banda_da_freq(f);
                if (!b.isEmpty()) {
                    q->set(id.band, b.toUpper());
                    ++r.n;
                    ++r.non_vuoti;
                }
            }
        }
    }
    r.campi.insert(QStringLiteral("freq"));
    r.campi.insert(QStringLiteral("band"));
    return r;
}

std::optional<QString> data_come_adif(QStringView data)
{
    const QStringView s = data.trimmed();
    QString r;
    // Day first, as the program shows dates: dd/mm/yyyy or dd-mm-yyyy.
    if (s.size() == 10 && (s[2] == u'/' || s[2] == u'-') && s[5] == s[2])
        r = s.mid(6, 4).toString() + s.mid(3, 2).toString() + s.mid(0, 2).toString();
    else {
        r = s.toString();
        r.remove(u'/');
        r.remove(u'-');
    }
    // Parts are not padded: "2024-3-5" shrinks to the six characters 202435 and is refused.
    if (r.size() != 8)
        return std::nullopt;
    for (QChar c : r)
        if (!c.isDigit())
            return std::nullopt;
    // Eight digits are not enough: 20240230 is refused because February has no day 30.
    if (!QDate(r.left(4).toInt(), r.mid(4, 2).toInt(), r.right(2).toInt()).isValid())
        return std::nullopt;
    return r;
}

int uniforma_formati(const QsoList& qsos)
{
    const Id& id = ids();
    const FieldId maiuscoli[] = {id.call, id.band, id.mode, id.country, id.gridsquare};
    int n = 0;
    // Writes only on a difference, so n counts real changes and values already in form add
    // nothing.
    const auto metti = [&n](Qso& q, FieldId x, const QString& v) {
        if (q.view(x) != v) {
            q.set(x, v);
            ++n;
        }
    };
    for (const QsoPtr& q : qsos) {
        for (FieldId x : maiuscoli)
            if (q->contains_id(x))
                metti(*q, x, q->view(x).trimmed().toString().toUpper());
        if (q->contains_id(id.qso_date))
            if (const auto d = data_come_adif(q->view(id.qso_date)))
                metti(*q, id.qso_date, *d);
        if (q->contains_id(id.time_on)) {
            // Blanks around the time go first, so that the first four characters are digits.
            QString t = q->view(id.time_on).trimmed().toString();
            t.remove(u':');
            // Seconds are cut off: "12:34:56" becomes 1234. "9:05" leaves three characters, so the
            // stored value is not touched.
            if (t.size() >= 4)
                metti(*q, id.time_on, t.left(4));
        }
    }
    return n;
}

QList<CampoAssente> campi_assenti(const QSet<QString>& campi, const QString& nominativo, const QString& dettagli)
{
    QList<CampoAssente> out;
    for (const CampoSchema& c : SCHEMA) {
        const QString nome = QString::fromLatin1(c.campo);
        // Expects lower-case names, as fase1_omogenizza collects them. A field that records hold
        // only as empty counts as present and is not offered.
        if (campi.contains(nome.toLower()))
            continue;
        QString v;
        switch (c.tipo) {
        case P::Vuoto: break;
        case P::Nominativo: v = nominativo.trimmed().toUpper(); break;
        case P::Dettagli: v = dettagli.trimmed(); break;
        case P::Fisso: v = QString::fromLatin1(c.valore); break;
        }
        out.append({nome, v, QString::fromUtf8(c.suggerimento)});
    }
    return out;
}

int compila_campo(const QsoList& qsos, const QString& campo, const QString& valore)
{
    const FieldId x = field_id(campo.toLower());
    // Overwrites whatever a record holds, which suits fields that campi_assenti found in no
    // record. The result is the length of the list, not the number of values that differed.
    for (const QsoPtr& q : qsos)
        q->set(x, valore);
    return static_cast<int>(qsos.size());
}

QString prefisso_messaggi(const QStringList& critici_assenti, int n_sat_corretti)
{
    // Each part ends with a newline, so a message can follow directly; with nothing to report the
    // text is empty.
    QString out;
    if (!critici_assenti.isEmpty())
        out += QStringLiteral("⚠ Attenzione: il campo %1 è assente da TUTTI i QSO del log.\n"
                              "Non viene compilato automaticamente (richiederebbe una tabella prefissi→DXCC). "
                              "Verifica prima di stampare etichette/PDF.\n")
                   .arg(critici_assenti.join(QStringLiteral(", ")).toUpper());
    if (n_sat_corretti != 0)
        out += QStringLiteral("Banda satellite corretta: ") + QString::number(n_sat_corretti) + QStringLiteral(" QSO\n");
    return out;
}

EsitoDeduci deduci_country(const QsoList& qsos)
{
    const Id& id = ids();
    EsitoDeduci r;
    // The set removes duplicates and keeps text order, which the copy into r.prefissi relies on.
    std::set<QString> prefissi;
    for (const QsoPtr& q : qsos) {
        if (!q->view(id.country).trimmed().isEmpty())
            continue;
        const QString call = q->view(id.call).trimmed().toString();
        // A record without a callsign counts neither as filled nor as unresolved.
        if (call.isEmpty())
            continue;
        const std::optional<EntitaDxcc> e = dxcc_da_nominativo(call);
        if (!e) {
            ++r.non_risolti;
            // The part before the first slash, cut to three characters: "zz9abc/p" gives ZZ9. The
            // record itself is left unchanged.
            prefissi.insert(call.toUpper().section(u'/', 0, 0).left(3));
            continue;
        }
        // All three come from the same entity, and any code or continent already there is
        // replaced, so they agree with the new country.
        q->set(id.country, e->paese);
        q->set(id.dxcc, e->codice);
        q->set(id.cont, e->continente);
        ++r.compilati;
    }
    for (const QString& p : prefissi)
        r.prefissi << p;
    return r;
}

QString messaggio_deduci(const EsitoDeduci& e)
{
    QString testo = T("deduci_risultato", {{"n", e.compilati}});
    // Lists at most eight prefixes; the ellipsis appears from the ninth on, so exactly eight are
    // shown without it.
    if (e.non_risolti > 0)
        testo += T("deduci_non_risolti", {{"n", e.non_risolti},
                                          {"esempio", e.prefissi.mid(0, 8).join(QStringLiteral(", "))},
                                          {"etc", e.prefissi.size() > 8 ? QStringLiteral("…") : QString()}});
    return testo;
}

} // namespace ludrano::normalizza
