/*
 * Works on records that a reader has already parsed and on the log they are to join. blocco_120s
 * turns date and time into a two-minute slot; with call, band and mode in normalised form that
 * slot makes the key by which applica_import drops duplicates. ordina_import sorts a log in place
 * by date and time, and calcola_anteprima gathers the figures that the Anteprima text methods
 * format. The keys and sort entries are mostly views into the records' own text, so the records
 * must stay alive and unchanged while a set or vector of them is in use. The remaining functions
 * build message texts.
 */
#include "core/importazione.h"

#include "config.h"
#include "core/adif.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <deque>
#include <vector>

namespace ludrano::importazione {

namespace {

// The ids of the fields the imports look at, interned once.
struct CampiImport {
    FieldId call = field_id(u"call"), band = field_id(u"band"), mode = field_id(u"mode"),
            date = field_id(u"qso_date"), time = field_id(u"time_on"), grid = field_id(u"gridsquare"),
            lotw = field_id(u"lotw_qsl_rcvd");
};
const CampiImport& campi_import()
{
    // A local static is built at the first call, so interning does not depend on the
    // initialisation order of other translation units.
    static const CampiImport c;
    return c;
}

// The number of two ASCII digits, or -1.
int due_cifre(const QChar* s)
{
    // Reads two units without a length check, which the caller must guarantee. Comparing code
    // units with '0' to '9' refuses digits of other scripts.
    const auto a = s[0].unicode(), b = s[1].unicode();
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}

bool bisestile(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's method).
qint64 giorni_da_epoca(int y, int m, int d)
{
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula free of leap-year cases.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Day of the year counted from 1 March. For 2024-03-01 this is 0; with era 5 and yoe 24, doe
    // is 8766 and the function returns 730485 + 8766 - 719468 = 19783.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Rounds towards minus infinity, for a positive b only. Plain division would turn -1 / 120 into 0,
// while this gives -1.
qint64 floor_div(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Lexicographic order of UTF-16 units over na and nb characters, where the positions past a
// text read as "0" (the padding of a time). Inline: a sort makes millions of these.
int confronta(QStringView a, qsizetype na, QStringView b, qsizetype nb)
{
    // na and nb may exceed the real sizes, and the excess reads as zeros: "12" taken over six
    // positions equals "120000".
    const qsizetype n = qMin(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = i < a.size() ? a[i].unicode() : u'0';
        const char16_t y = i < b.size() ? b[i].unicode() : u'0';
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text comes first, so an empty one precedes all others.
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// The number of zeros that pad a time on the right to six characters (code points).
qsizetype zeri_ora(QStringView ora)
{
    return qMax<qsizetype>(0, 6 - adif::lunghezza(ora));
}

// A key part as the record holds it when it is already trimmed and in the wanted case (the
// usual case, with no copy); otherwise a normalised copy kept alive in `copie`.
QStringView normalizza(QStringView v, bool maiuscolo, std::deque<QString>& copie)
{
    const QStringView t = v.trimmed();
    for (QChar c : t) {
        const char16_t u = c.unicode();
        // Any unit outside ASCII forces the copy, since this test can only judge the case of ASCII
        // letters.
        if (u >= 0x80 || (maiuscolo ? (u >= 'a' && u <= 'z') : (u >= 'A' && u <= 'Z'))) {
            // Adding at the end of a deque leaves the earlier elements in place, so views handed
            // out before remain valid.
            copie.push_back(maiuscolo ? t.toString().toUpper() : t.toString().toLower());
            return copie.back();
        }
    }
    return t;
}

// The duplicate key over the records' own texts, for the index of a whole import.
struct VistaChiave {
    // Owns nothing: the views point into the record or into `copie`, and both must outlive the
    // key.
    QStringView call, band, mode;
    qint64 blocco;
    friend bool operator==(const VistaChiave&, const VistaChiave&) = default;
};
size_t qHash(const VistaChiave& k, size_t seed)
{
    // Hashes the same four members that == compares, as the set requires of equal keys.
    return qHashMulti(seed, k.call, k.band, k.mode, k.blocco);
}

VistaChiave vista_chiave(const Qso& q, std::deque<QString>& copie)
{
    const CampiImport& c = campi_import();
    return {normalizza(q.view(c.call), true, copie), normalizza(q.view(c.band), false, copie),
            normalizza(q.view(c.mode), true, copie), blocco_120s(q.view(c.date), q.view(c.time))};
}

QString data_gg_mm_aaaa(const QString& yyyymmdd)
{
    if (yyyymmdd.isEmpty())
        return QStringLiteral("?");
    // Positions are counted in code points, to match the eight-character test in
    // calcola_anteprima. "20240315" becomes "15/03/2024".
    const QList<uint> cp = yyyymmdd.toUcs4();
    const auto* c = reinterpret_cast<const char32_t*>(cp.constData());
    const auto parte = [&](int da, int n) { return QString::fromUcs4(c + da, n); };
    return parte(6, 2) + u'/' + parte(4, 2) + u'/' + parte(0, 4);
}

// Values in first-seen order with their counts, then the six largest, ties kept in order.
QList<Conteggio> primi_sei(const QStringList& valori)
{
    QList<Conteggio> conti;
    // Maps a value to its index in `conti`; the indices hold only until the sort below.
    QHash<QString, qsizetype> posto;
    for (const QString& v : valori) {
        const auto it = posto.constFind(v);
        if (it == posto.constEnd()) {
            posto.insert(v, conti.size());
            conti.append({v, 1});
        } else {
            ++conti[*it].n;
        }
    }
    std::stable_sort(conti.begin(), conti.end(), [](const Conteggio& a, const Conteggio& b) { return a.n > b.n; });
    if (conti.size() > 6)
        conti.resize(6);
    return conti;
}

QString origine_programma(QStringView inizio_file)
{
    return adif::primo_valore(inizio_file.first(qMin(inizio_file.size(), CARATTERI_ORIGINE)), u"programid");
}

} // namespace

// Slots have fixed borders, not a distance between contacts: 12:00:00 and 12:01:59 share one,
// 12:02:00 opens the next. For 20240301 at 120130 the result is 14244120. An unusable date or time
// gives 0.
qint64 blocco_120s(QStringView qso_date, QStringView time_on)
{
    const QStringView d = qso_date.trimmed();
    if (d.size() != 8)
        return 0;
    // The time padded with zeros and cut to six: a text that needs no padding is read by its
    // first six units, and one with anything but ASCII digits there is no time at all.
    const QStringView t = time_on.trimmed();
    // A missing time thus counts as midnight, and "1230" reads as 12:30:00.
    QChar ora[6];
    for (int i = 0; i < 6; ++i)
        ora[i] = i < t.size() ? t[i] : QChar(u'0');
    const int secolo = due_cifre(d.data()), anno2 = due_cifre(d.data() + 2), mese = due_cifre(d.data() + 4),
              giorno = due_cifre(d.data() + 6);
    const int ore = due_cifre(ora), minuti = due_cifre(ora + 2), secondi = due_cifre(ora + 4);
    // The month must be checked before it indexes giorni_mese below. The -1 of due_cifre fails
    // these same tests.
    if (secolo < 0 || anno2 < 0 || mese < 1 || mese > 12 || giorno < 1 || ore < 0 || ore > 23 || minuti < 0
        || minuti > 59 || secondi < 0 || secondi > 59)
        return 0;
    const int anno = secolo * 100 + anno2;
    static constexpr int giorni_mese[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int ultimo = giorni_mese[mese - 1] + (mese == 2 && bisestile(anno) ? 1 : 0);
    if (anno < 1 || giorno > ultimo)
        return 0;
    // The day count is 64-bit, so the product is too; in 32 bits the seconds would overflow in
    // 2038.
    const qint64 s = giorni_da_epoca(anno, mese, giorno) * 86400 + ore * 3600 + minuti * 60 + secondi;
    // Dates before 1970 give negative seconds, and rounding down keeps their slots 120 seconds
    // wide as well.
    return floor_div(s, 120);
}

ChiaveDup chiave_dup(const Qso& q)
{
    std::deque<QString> copie;
    const VistaChiave k = vista_chiave(q, copie);
    // The texts are copied out here because `copie`, which may hold what the views show, ends with
    // this function.
    return {k.call.toString(), k.band.toString(), k.mode.toString(), k.blocco};
}

void ordina_import(QsoList& log)
{
    // Views into the records, and for the usual YYYYMMDD and up to six-digit time a number
    // that orders as their text does, so that most comparisons stay in this vector.
    struct Voce {
        // Date and padded time as fourteen digits: 20240301 with "1230" gives 20240301123000.
        qint64 numero; // -1 when date or time has another form
        QStringView data, ora;
        qsizetype zeri;
        qsizetype pos;
    };
    const auto numero = [](QStringView data, QStringView ora) -> qint64 {
        if (data.size() != 8 || ora.size() > 6)
            return -1;
        qint64 n = 0;
        for (int i = 0; i < 14; ++i) {
            const char16_t c = i < 8 ? data[i].unicode() : i - 8 < ora.size() ? ora[i - 8].unicode() : u'0';
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    std::vector<Voce> voci;
    voci.reserve(log.size());
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QStringView data = log[i]->view(campi_import().date).trimmed();
        const QStringView ora = log[i]->view(campi_import().time).trimmed();
        voci.push_back({numero(data, ora), data, ora, zeri_ora(ora), i});
    }
    // An entry without a number is compared as text, even against one that has a number; both ways
    // agree because the number orders as its text does. Stable, so contacts with the same date and
    // time keep their order.
    std::stable_sort(voci.begin(), voci.end(), [](const Voce& a, const Voce& b) {
        if (a.numero >= 0 && b.numero >= 0)
            return a.numero < b.numero;
        if (const int c = confronta(a.data, a.data.size(), b.data, b.data.size()))
            return c < 0;
        return confronta(a.ora, a.ora.size() + a.zeri, b.ora, b.ora.size() + b.zeri) < 0;
    });
    QsoList ordinato;
    ordinato.reserve(log.size());
    // Each position occurs once in `voci`, so no pointer is moved out twice. The views are no
    // longer read once the sort is done.
    for (const Voce& v : voci)
        ordinato.append(std::move(log[v.pos]));
    log = std::move(ordinato);
}

// In any mode but Aggiungi the old log is left out of both the result and the duplicate test, so
// `letti` replaces it.
Esito applica_import(const QsoList& log, const QsoList& letti, const Opzioni& opzioni)
{
    Esito e;
    const bool aggiungi = opzioni.modo == Modo::Aggiungi;
    if (aggiungi)
        e.log = log;
    e.log.reserve(e.log.size() + letti.size());
    if (!opzioni.salta_duplicati) {
        e.log.append(letti);
        e.importati = static_cast<int>(letti.size());
    } else {
        // Declared before `note` so that it is destroyed after the keys that view its strings.
        std::deque<QString> copie;
        QSet<VistaChiave> note;
        note.reserve((aggiungi ? log.size() : 0) + letti.size());
        if (aggiungi)
            for (const QsoPtr& q : log)
                note.insert(vista_chiave(*q, copie));
        for (const QsoPtr& q : letti) {
            const qsizetype prima = note.size();
            note.insert(vista_chiave(*q, copie));
            // An unchanged size means the key was already there, from the log or from an earlier
            // record of this import; the first one wins. Duplicates already inside the log stay.
            if (note.size() == prima) {
                ++e.saltati;
                continue;
            }
            e.log.append(q);
            ++e.importati;
        }
    }
    // A replacement counts as a change even when nothing was read.
    e.cambiato = !aggiungi || e.importati > 0;
    return e;
}

QString Anteprima::testo_periodo() const
{
    return data_gg_mm_aaaa(data_min) + QStringLiteral(" → ") + data_gg_mm_aaaa(data_max);
}

QString Anteprima::testo_con_locatore() const
{
    // Multiplied before dividing, in 64 bits so that large counts cannot overflow. The result is
    // cut, not rounded: 2 of 3 gives 66.
    const int p = totale > 0 ? static_cast<int>(qint64(con_locatore) * 100 / totale) : 0;
    return QStringLiteral("%1 (%2%)").arg(con_locatore).arg(p);
}

QString Anteprima::testo_conteggi(const QList<Conteggio>& c)
{
    if (c.isEmpty())
        return QStringLiteral("—");
    QStringList parti;
    for (const Conteggio& x : c)
        parti << QStringLiteral("%1(%2)").arg(x.valore).arg(x.n);
    return parti.join(QStringLiteral(", "));
}

Anteprima calcola_anteprima(const QsoList& letti, QStringView inizio_file)
{
    Anteprima a;
    a.totale = static_cast<int>(letti.size());
    QSet<QString> calls;
    QStringList bande, modi;
    for (const QsoPtr& q : letti) {
        const QStringView data = q->view(campi_import().date).trimmed();
        if (adif::lunghezza(data) == 8) {
            // Texts of eight characters in year, month, day order compare as their dates do, so no
            // parsing is needed.
            if (a.data_min.isEmpty() || data < QStringView(a.data_min))
                a.data_min = data.toString();
            if (a.data_max.isEmpty() || data > QStringView(a.data_max))
                a.data_max = data.toString();
        }
        if (const QStringView call = q->view(campi_import().call); !call.isEmpty())
            calls.insert(call.toString().toUpper());
        if (!q->view(campi_import().grid).isEmpty())
            ++a.con_locatore;
        if (q->view(campi_import().lotw).compare(u"Y", Qt::CaseInsensitive) == 0)
            ++a.lotw_confermati;
        if (const QStringView b = q->view(campi_import().band); !b.trimmed().isEmpty())
            bande << b.toString().toLower();
        if (const QStringView m = q->view(campi_import().mode); !m.trimmed().isEmpty())
            modi << m.toString().toUpper();
    }
    a.stazioni = static_cast<int>(calls.size());
    a.origine = origine_programma(inizio_file);
    a.bande = primi_sei(bande);
    a.modi = primi_sei(modi);
    return a;
}

QString testo_completato(const Esito& e)
{
    QString t = T("imp_importati_n", {{"n", e.importati}});
    if (e.saltati > 0)
        t += u'\n' + T("imp_dup_saltati", {{"n", e.saltati}});
    t += QStringLiteral("\n\n") + T("imp_totale_log", {{"n", static_cast<qlonglong>(e.log.size())}});
    t += u'\n' + T("imp_salva_ricorda");
    return t;
}

// The Cabrillo texts from here on are fixed Italian, not looked up through T as in
// testo_completato.
QString titolo_domanda_cbr()
{
    return QStringLiteral("Importa CBR");
}

QString testo_domanda_cbr(qsizetype letti)
{
    return QStringLiteral("Trovati %1 QSO nel file CBR.\n\nSI = aggiungi al log corrente\n"
                          "NO = crea nuovo log (sostituisce quello corrente)\nANNULLA = annulla")
        .arg(letti);
}

QString testo_nessun_qso_cbr()
{
    return QStringLiteral("Nessun QSO trovato nel file Cabrillo.");
}

QString testo_errore_cbr(const QString& errore)
{
    // Joined rather than passed through arg, so a percent sign in the error text stays as it is.
    return QStringLiteral("Impossibile leggere il file Cabrillo:\n") + errore;
}

QString titolo_importato_cbr()
{
    return QStringLiteral("Importato");
}

QString testo_importato_cbr(qsizetype letti, qsizetype totale)
{
    return QStringLiteral("%1 QSO importati dal file Cabrillo.\nTotale log: %2 QSO\n\n"
                          "Usa 'Salva ADIF' per salvare il log su disco.")
        .arg(letti)
        .arg(totale);
}

QString testo_status_cbr(const QString& nome_file, qsizetype totale)
{
    // arg applies to the literal alone, before the join, so a file name containing "%1" is not
    // altered.
    return nome_file + QStringLiteral(" — %1 QSO (da CBR)").arg(totale);
}

} // namespace ludrano::importazione
