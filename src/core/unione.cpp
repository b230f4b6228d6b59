/*
 * Merges several logs in fixed steps: read each file, settle the station callsign, drop exact
 * duplicates, drop those close in time, sort. unisci drives the run, gathers records and summary
 * lines in one Esito, and reaches the caller through callbacks that may each be unset. Both
 * duplicate passes share chiave_esatta and keep the first record they meet, so the order of the
 * files decides which copy survives.
 */
#include "core/unione.h"

#include "config.h"
#include "core/adif.h"
#include "core/lettori_log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace ludrano::unione {

namespace {

// Stands for a file without a station callsign. callsign_distinti leaves it out, yet its presence
// alone makes unisci ask for a callsign.
const QString kIgnoto = QStringLiteral("?");

// An empty text passes, so utc_sec fixes the length of both its texts before calling this.
bool solo_cifre(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString callsign_di(const QsoList& records)
{
    // The first non-blank value speaks for the whole file; differing callsigns further down are
    // not noticed.
    for (const QsoPtr& q : records) {
        const QString c = q->get(u"station_callsign").trimmed();
        if (!c.isEmpty())
            return c.toUpper();
    }
    return kIgnoto;
}

QStringList callsign_distinti(const QList<CallsignFile>& calls_per_file)
{
    QStringList out;
    for (const auto& [nome, call] : calls_per_file)
        if (!call.isEmpty() && call != kIgnoto && !out.contains(call))
            out << call;
    return out;
}

QString chiave_esatta(const Qso& q)
{
    // A unit separator cannot occur in a field value read from a file line.
    return q.get(u"call").trimmed().toUpper() + QChar(0x1F) + q.get(u"qso_date").trimmed() + QChar(0x1F)
           + q.get(u"band").trimmed().toUpper() + QChar(0x1F) + q.get(u"mode").trimmed().toUpper();
}

std::optional<qint64> utc_sec(const Qso& q)
{
    const QString data = q.get(u"qso_date").trimmed();
    if (data.size() != 8)
        return std::nullopt;
    // Pads on the right and cuts anything past six characters: 1430 becomes 143000, and an empty
    // time becomes 000000, so it counts as midnight.
    const QString ora = q.get(u"time_on").trimmed().leftJustified(6, QLatin1Char('0'), true);
    if (!solo_cifre(data) || !solo_cifre(ora))
        return std::nullopt;
    const QDate d(data.left(4).toInt(), data.mid(4, 2).toInt(), data.mid(6, 2).toInt());
    const QTime t(ora.left(2).toInt(), ora.mid(2, 2).toInt(), ora.mid(4, 2).toInt());
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    // UTC, as stored: local time would bend differences across a daylight-saving change.
    return QDateTime(d, t, Qt::UTC).toSecsSinceEpoch();
}

int tolleranza_sec(const QString& testo)
{
    // toInt clears ok on empty, fractional or out-of-range text, which then gives 60; a typed 0
    // stays 0.
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    return ok ? n : 60;
}

qsizetype rimuovi_dupe_esatti(QsoList& qsos)
{
    QSet<QString> visti;
    QsoList tenuti;
    tenuti.reserve(qsos.size());
    for (const QsoPtr& q : qsos) {
        const QString k = chiave_esatta(*q);
        if (visti.contains(k))
            continue;
        visti.insert(k);
        tenuti << q;
    }
    // Counted before qsos is overwritten with the kept list.
    const qsizetype rimossi = qsos.size() - tenuti.size();
    qsos = std::move(tenuti);
    return rimossi;
}

// Compares each timed record with the kept ones of its key, never with dropped ones. With tol 60
// and times 120000, 120050 and 120140, the second goes (50 s) and the third stays, being 100 s
// from the first.
qsizetype rimuovi_dupe_tolleranza(QsoList& qsos, int tol)
{
    QHash<QString, QList<qint64>> tenuti_per_chiave; // seconds of the kept timed records
    QsoList tenuti;
    tenuti.reserve(qsos.size());
    for (const QsoPtr& q : qsos) {
        const std::optional<qint64> s = utc_sec(*q);
        // A record without a valid date and time cannot be compared, so it is kept and leaves no
        // time behind for later ones.
        if (s) {
            QList<qint64>& secondi = tenuti_per_chiave[chiave_esatta(*q)];
            const bool doppione = std::any_of(secondi.cbegin(), secondi.cend(),
                                              [&](qint64 altro) { return std::abs(*s - altro) <= tol; });
            if (doppione)
                continue;
            secondi << *s;
        }
        tenuti << q;
    }
    const qsizetype rimossi = qsos.size() - tenuti.size();
    qsos = std::move(tenuti);
    return rimossi;
}

// An entry of blanks counts as empty; for 5 March 2024 it gives MERGED_20240305.
QString nome_base(const QString& entry, const QDate& oggi)
{
    const QString n = entry.trimmed();
    return n.isEmpty() ? QStringLiteral("MERGED_") + oggi.toString(QStringLiteral("yyyyMMdd")) : n;
}

// Judged by the last extension alone, in any case of letters; the content is not looked at.
QString tipo_file(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("cbr") || ext == QLatin1String("log") ? QStringLiteral("[CBR]")
                                                                       : QStringLiteral("[ADIF]");
}

QByteArray bytes_adif_unito(const QsoList& qsos)
{
    return adif::testo_file(qsos, adif::Variante::B).toUtf8();
}

Esito unisci(const QStringList& files, const Opzioni& opzioni, const Domande& domande)
{
    Esito e;
    const auto scrivi = [&](const QString& r) {
        e.righe << r;
        if (domande.riga)
            domande.riga(r);
    };
    QList<CallsignFile> calls_per_file;
    for (const QString& path : files) {
        const QString nome = QFileInfo(path).fileName();
        QsoList records;
        // One bad file does not stop the run: its error is noted and the loop goes on. The throw
        // for an empty file lands in the same catch, so both failures are reported alike.
        try {
            records = lettori::leggi_adif(path);
            // A file with no contact (a text that is no log) is not read, so that files of
            // that kind alone never make an empty log.
            if (records.isEmpty())
                throw std::runtime_error(T("file_senza_qso").toStdString());
        } catch (const std::exception& ex) {
            // The reader's text alone does not say which file it is about.
            const QString errore = QStringLiteral("%1: %2").arg(nome, QString::fromUtf8(ex.what()));
            e.errori << errore;
            scrivi(QStringLiteral("ERRORE ") + errore);
            continue;
        }
        const QString call = callsign_di(records);
        // Added for each file that was read, even with an unknown callsign, so an empty list later
        // means that nothing was read.
        calls_per_file << CallsignFile{nome, call};
        scrivi(QStringLiteral("OK %1: %2 QSO  STATION=%3").arg(nome).arg(records.size()).arg(call));
        e.qsos << records;
    }
    // Called before the early return below, so the caller hears of the errors even when no file
    // could be read.
    if (!e.errori.isEmpty() && domande.file_non_letti)
        domande.file_non_letti(e.errori);
    // Nothing read: an empty result would replace the open log with nothing.
    if (calls_per_file.isEmpty())
        return e;

    QStringList calls;
    for (const auto& cf : calls_per_file)
        calls << cf.second;
    // The "?" needs its own test: one known callsign plus one "?" makes a single distinct
    // callsign, but still has to be asked about.
    if (callsign_distinti(calls_per_file).size() > 1 || calls.contains(kIgnoto)) {
        scrivi(QStringLiteral("ATTENZIONE callsign difformi: ") + calls.join(QStringLiteral(" | ")));
        const std::optional<QString> scelto =
            domande.scegli_callsign ? domande.scegli_callsign(calls_per_file) : std::nullopt;
        if (scelto) {
            scrivi(QStringLiteral("  Callsign scelto: ") + *scelto);
            // Overwrites the field in every record, also where it already had a value.
            for (const QsoPtr& q : e.qsos)
                q->set(u"station_callsign", *scelto);
        }
    } else {
        // The list cannot be empty here because of the early return above, and all its entries are
        // equal in this branch.
        scrivi(QStringLiteral("STATION_CALLSIGN uniforme: ") + calls.constFirst());
    }

    // Must be set before the duplicate passes, since rimossi() subtracts the remaining records
    // from it: 120 read and 113 left make 7.
    e.letti = e.qsos.size();
    scrivi(QStringLiteral("QSO totali: %1").arg(e.letti));
    if (opzioni.dedup_esatto) {
        if (const qsizetype n = rimuovi_dupe_esatti(e.qsos))
            scrivi(QStringLiteral("Dupe esatti rimossi: %1").arg(n));
    }
    if (opzioni.dedup_tolleranza) {
        const int tol = tolleranza_sec(opzioni.tolleranza);
        if (const qsizetype n = rimuovi_dupe_tolleranza(e.qsos, tol))
            scrivi(QStringLiteral("Dupe ±%1s rimossi: %2").arg(tol).arg(n));
    }
    // Sorting comes after the duplicate passes; done earlier, it would change which copy they meet
    // first and keep.
    if (opzioni.ordina)
        ordina_per_data_ora(e.qsos);
    scrivi(QStringLiteral("RISULTATO: %1 QSO finali (rimossi: %2)").arg(e.qsos.size()).arg(e.rimossi()));
    e.completato = true;
    return e;
}

} // namespace ludrano::unione
