// The Log4OM and HRD imports of generated databases of 100,000 and 1,000,000 contacts: the
// reading alone (the private copy, the rows made records), and the whole command from the
// main window, from the click until its closing box, into an empty log.

#include "core/import_database.h"
#include "generatore_log.h"
#include "gui/main_window.h"
#include "gui/prompts.h"

#include "scripted_prompts.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace ludrano;

namespace {

// Each source's contacts table: its name and, per column, the record field it holds.
struct Schema {
    const char* tabella;
    std::vector<std::pair<const char*, const char*>> colonne;
};

const Schema kLog4om{"Log",
                     {{"callsign", "call"}, {"qsodate", "qso_date"}, {"timeoff", "time_off"}, {"band", "band"},
                      {"freq", "freq"}, {"mode", "mode"}, {"rstsent", "rst_sent"}, {"rstrcvd", "rst_rcvd"},
                      {"stationcallsign", "station_callsign"}, {"mygridsquare", "my_gridsquare"},
                      {"gridsquare", "gridsquare"}, {"country", "country"}, {"dxcc", "dxcc"}, {"cqzone", "cqz"},
                      {"name", "name"}, {"qslsent", "qsl_sent"}, {"lotwqslrcvd", "lotw_qsl_rcvd"},
                      {"eqslqslrcvd", "eqsl_qsl_rcvd"}, {"comment", "comment"}, {"ituzone", "ituz"},
                      {"txpwr", "tx_pwr"}, {"continent", "cont"}, {"operator", "operator"}, {"qth", "qth"}}};

const Schema kHrd{"TABLE_HRD_CONTACTS_V01",
                  {{"COL_CALL", "call"}, {"COL_QSO_DATE", "qso_date"}, {"COL_TIME_ON", "time_on"},
                   {"COL_TIME_OFF", "time_off"}, {"COL_BAND", "band"}, {"COL_FREQ", "freq"}, {"COL_MODE", "mode"},
                   {"COL_RST_SENT", "rst_sent"}, {"COL_RST_RCVD", "rst_rcvd"},
                   {"COL_STATION_CALLSIGN", "station_callsign"}, {"COL_MY_GRIDSQUARE", "my_gridsquare"},
                   {"COL_GRIDSQUARE", "gridsquare"}, {"COL_COUNTRY", "country"}, {"COL_DXCC", "dxcc"},
                   {"COL_CQZ", "cqz"}, {"COL_NAME", "name"}, {"COL_QSL_SENT", "qsl_sent"},
                   {"COL_LOTW_QSL_RCVD", "lotw_qsl_rcvd"}, {"COL_EQSL_QSL_RCVD", "eqsl_qsl_rcvd"},
                   {"COL_COMMENT", "comment"}, {"COL_ITUZ", "ituz"}, {"COL_TX_PWR", "tx_pwr"},
                   {"COL_CONT", "cont"}, {"COL_OPERATOR", "operator"}, {"COL_QTH", "qth"}}};

// A column's value as its logger stores it: dates and times as the loggers write them,
// NULL for a field the contact does not have.
QByteArray valore(const Qso& q, database::Sorgente s, const char* campo)
{
    const QString v = q.get(QString::fromLatin1(campo));
    if (v.isEmpty())
        return {};
    const QString campo_s = QString::fromLatin1(campo);
    if (campo_s == u"qso_date") {
        const QString d = v.left(4) + u'-' + v.mid(4, 2) + u'-' + v.mid(6, 2);
        if (s == database::Sorgente::Hrd)
            return (d + QStringLiteral(" 00:00:00")).toUtf8();
        const QString t = q.get(QStringLiteral("time_on"));
        return (d + u'T' + t.left(2) + u':' + t.mid(2, 2) + u':' + t.mid(4, 2)).toUtf8();
    }
    if (campo_s.startsWith(u"time_"))
        return (v.left(2) + u':' + v.mid(2, 2) + u':' + v.mid(4, 2)).toUtf8();
    return v.toUtf8();
}

// The database of n generated contacts for the source, made once per run in the temporary folder.
QString database_generato(database::Sorgente s, int n)
{
    const bool l4o = s == database::Sorgente::Log4om;
    const QString path = QDir::temp().filePath(
        QStringLiteral("ludrano_bench_%1_%2.db").arg(l4o ? QStringLiteral("log4om") : QStringLiteral("hrd")).arg(n));
    if (QFileInfo::exists(path))
        return path;
    const Schema& schema = l4o ? kLog4om : kHrd;
    const QString parziale = path + QStringLiteral(".part");
    QFile::remove(parziale);
    sqlite3* db = nullptr;
    sqlite3_open(parziale.toUtf8().constData(), &db);
    QStringList colonne, segnaposti;
    for (const auto& [colonna, campo] : schema.colonne) {
        colonne << QString::fromLatin1(colonna) + QStringLiteral(" TEXT");
        segnaposti << QStringLiteral("?");
    }
    const QByteArray crea = QStringLiteral("CREATE TABLE Settings (key TEXT, value TEXT); CREATE TABLE %1 (%2)")
                                .arg(QString::fromLatin1(schema.tabella), colonne.join(u','))
                                .toUtf8();
    sqlite3_exec(db, crea.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                               .arg(QString::fromLatin1(schema.tabella), segnaposti.join(u','))
                               .toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &ins, nullptr);
    constexpr int kBlocco = 100000; // generated a block at a time: a million records at once is a lot of memory
    for (int fatti = 0; fatti < n; fatti += kBlocco) {
        for (const QsoPtr& q : bench::genera_log(std::min(kBlocco, n - fatti), 1 + fatti / kBlocco)) {
            for (int c = 0; c < int(schema.colonne.size()); ++c) {
                const QByteArray v = valore(*q, s, schema.colonne[c].second);
                if (v.isEmpty())
                    sqlite3_bind_null(ins, c + 1);
                else
                    sqlite3_bind_text(ins, c + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::rename(parziale, path);
    return path;
}

database::Sorgente sorgente(const benchmark::State& s)
{
    return s.range(0) == 0 ? database::Sorgente::Log4om : database::Sorgente::Hrd;
}

void BM_LetturaDatabase(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(1));
    const QString path = database_generato(sorgente(s), n);
    qsizetype letti = 0;
    for (auto _ : s) {
        const database::Lettura l = database::leggi_database(sorgente(s), path);
        letti = l.records.size();
        benchmark::DoNotOptimize(letti);
    }
    if (letti != n)
        s.SkipWithError("not every contact was read");
    s.counters["righe_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

// The command as the operator runs it: the file chosen, the database read, the records made the
// log, sorted and shown, until the closing box.
void BM_ImportDatabaseFinestra(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(1));
    const QString path = database_generato(sorgente(s), n);
    auto p = std::make_shared<test::ScriptedPrompts>();
    set_prompts(p);
    LudranoApp::tempi.mostra_splash = false;
    LudranoApp::tempi.profilo_all_avvio = false;
    for (auto _ : s) {
        s.PauseTiming();
        auto* w = new LudranoApp;
        p->clear();
        p->queue(path);
        s.ResumeTiming();
        sorgente(s) == database::Sorgente::Log4om ? w->importa_log4om() : w->importa_hrd();
        s.PauseTiming();
        if (p->kinds() != QStringList{"open_file", "info"} || w->qsos_caricati.size() != n)
            s.SkipWithError("the import did not end with every contact in the log");
        delete w;
        s.ResumeTiming();
    }
    set_prompts(nullptr);
}

} // namespace

BENCHMARK(BM_LetturaDatabase)
    ->ArgNames({"hrd", "righe"})
    ->ArgsProduct({{0, 1}, {100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_ImportDatabaseFinestra)
    ->ArgNames({"hrd", "righe"})
    ->ArgsProduct({{0, 1}, {100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // The main window reads and writes its settings in a home folder of its own.
    return bench::esegui_benchmark(argc, argv, bench::Casa::Propria);
}
