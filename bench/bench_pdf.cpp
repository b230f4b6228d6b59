// The PDF layout with a logbook-sized QSO table: 10,000 (and 100,000) rows of eleven
// columns in the logbook's cell styles, laid out alone and written to a file.

#include "generatore_log.h"
#include "pdf/layout.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace ludrano;
using namespace ludrano::pdf;

namespace {

QString conferma(const Qso& q, const char* campo)
{
    return q.get(QString::fromLatin1(campo)).trimmed().toUpper() == u"Y"
               ? QStringLiteral("<font color='green'><b>V</b></font>")
               : QStringLiteral("<font color='gray'>-</font>");
}

// The QSO table as the logbook builds it: header on the primary colour, striped rows,
// markup in the band, mode and confirmation cells, widths widened to 792 pt.
Documento registro(int n)
{
    const QColor primario(0x1A, 0x36, 0x5D);
    Tabella t;
    const std::vector<double> base = {70, 45, 80, 55, 60, 45, 45, 100, 85, 55, 40, 40};
    double somma = 0;
    for (double w : base)
        somma += w;
    for (double w : base)
        t.larghezze.push_back(w * 792 / somma);
    t.righe << QStringList{QStringLiteral("Data"),  QStringLiteral("Ora"),     QStringLiteral("Nominativo"),
                           QStringLiteral("Banda"), QStringLiteral("Modo"),    QStringLiteral("RST S"),
                           QStringLiteral("RST R"), QStringLiteral("Paese"),   QStringLiteral("Nome"),
                           QStringLiteral("Locator"), QStringLiteral("LoTW"), QStringLiteral("eQSL")};
    for (const QsoPtr& q : bench::genera_log(n)) {
        const QString d = q->get(u"qso_date");
        const QString banda = escapa_markup(q->get(u"band").toUpper());
        const QString sat = q->get(u"sat_name").trimmed().toUpper();
        t.righe << QStringList{
            d.mid(6, 2) + u'/' + d.mid(4, 2) + u'/' + d.left(4),
            q->get(u"time_on").left(2) + u':' + q->get(u"time_on").mid(2, 2),
            escapa_markup(q->get(u"call").toUpper()),
            sat.isEmpty() ? banda
                          : banda + QStringLiteral("<br/><font color='#2B6CB0'><b>(") + escapa_markup(sat)
                                + QStringLiteral(")</b></font>"),
            escapa_markup(q->get(u"mode").toUpper()),
            escapa_markup(q->get(u"rst_sent")),
            escapa_markup(q->get(u"rst_rcvd")),
            escapa_markup(q->get(u"country").toUpper()),
            escapa_markup(q->get(u"name").left(15)),
            escapa_markup(q->get(u"gridsquare").toUpper()),
            conferma(*q, "lotw_qsl_rcvd"),
            conferma(*q, "eqsl_qsl_rcvd"),
        };
    }
    t.stile_intestazione.font = QStringLiteral("Helvetica-Bold");
    t.stile_intestazione.colore = QColor(0xF5, 0xF5, 0xF5);
    t.stile_intestazione.allineamento = Allineamento::Centro;
    t.stile_celle.corpo = 7;
    t.stile_celle.interlinea = 9;
    t.stile_celle.allineamento = Allineamento::Centro;
    t.sfondo_intestazione = primario;
    t.sfondi_righe = {QColor(), QColor(0xED, 0xF2, 0xF7)};
    t.griglia = {QColor(0xD3, 0xD3, 0xD3), 0.5};
    t.padding_alto = 6;
    t.padding_basso_ultima_riga = 6;

    Paragrafo titolo;
    titolo.testo = QStringLiteral("LOG DI STAZIONE - QA8CLB");
    titolo.stile.font = QStringLiteral("Helvetica-Bold");
    titolo.stile.corpo = 16;
    titolo.stile.interlinea = 20;
    titolo.stile.colore = primario;
    return {A4_ORIZZONTALE, {25, 25, 25, 50}, {titolo, Spaziatore{10}, std::move(t)}};
}

const Documento& registro_in_cache(int n)
{
    static std::map<int, Documento> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, registro(n)).first;
    return it->second;
}

void BM_Impagina(benchmark::State& s)
{
    const Documento& d = registro_in_cache(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        ElegantNumberedCanvas c(QString(), d.pagina);
        impagina(d, c);
        s.counters["pagine"] = static_cast<double>(c.pagine_salvate().size());
    }
    s.SetItemsProcessed(s.iterations() * s.range(0));
}

void BM_ScriviPdf(benchmark::State& s)
{
    const Documento& d = registro_in_cache(static_cast<int>(s.range(0)));
    QTemporaryDir dir;
    for (auto _ : s) {
        ElegantNumberedCanvas c(dir.filePath(QStringLiteral("registro.pdf")), d.pagina);
        c.stazione_call = QStringLiteral("QA8CLB");
        Avanzamento av;
        scrivi_pdf(d, c, &av);
        s.counters["pagine"] = av.pagine.load();
    }
    s.SetItemsProcessed(s.iterations() * s.range(0));
}

} // namespace

BENCHMARK(BM_Impagina)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriviPdf)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriviPdf)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
