// A HamQTH look-up from the main window against a server that accepts and never answers (the
// whole 10 s time-out), and against one that sends a 50 MB reply: the longest wait of the UI
// event loop while each runs, and the memory the reply cost.

#include "generatore_log.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "net/uploaders.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace ludrano;

namespace {

// The HamQTH peer, on a thread of its own so that its writing never runs on the UI loop. The
// big reply is fed as the socket drains, so that the peer itself holds little of it.
class PeerHamqth {
public:
    explicit PeerHamqth(qint64 corpo) : m_corpo(corpo), m_ctx(new QObject)
    {
        m_ctx->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_ctx,
            [this] {
                auto* server = new QTcpServer(m_ctx);
                QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
                    while (QTcpSocket* s = server->nextPendingConnection())
                        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { rispondi(s); });
                });
                server->listen(QHostAddress::LocalHost);
                m_porta = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~PeerHamqth()
    {
        QMetaObject::invokeMethod(m_ctx, [this] { delete m_ctx; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_porta.load()); }

private:
    void rispondi(QTcpSocket* s)
    {
        s->readAll();
        if (m_corpo == 0 || s->property("risposto").toBool())
            return; // silent: the request is read and never answered
        s->setProperty("risposto", true);
        const QByteArray testa = "<HamQTH><session><session_id>";
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(m_corpo)
                 + "\r\n\r\n" + testa);
        auto resto = std::make_shared<qint64>(m_corpo - testa.size());
        auto alimenta = [s, resto] {
            static const QByteArray pezzo(256 * 1024, 'x');
            while (*resto > 0 && s->bytesToWrite() < 4 * pezzo.size()) {
                const qint64 n = std::min<qint64>(pezzo.size(), *resto);
                s->write(pezzo.constData(), n);
                *resto -= n;
            }
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, alimenta);
        alimenta();
    }

    qint64 m_corpo;
    QThread m_thread;
    QObject* m_ctx;
    std::atomic<quint16> m_porta{0};
};

// Answers every box at once and remembers that one came.
class PromptsMuti : public Prompts {
public:
    int box = 0;
    void info(QWidget*, const QString&, const QString&) override { ++box; }
    void warning(QWidget*, const QString&, const QString&) override { ++box; }
    void error(QWidget*, const QString&, const QString&) override { ++box; }
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    bool ask_yes_no_default_no(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<bool> ask_yes_no_cancel(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<bool> ask_yes_no_cancel_default_no(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    QString open_file(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList open_files(QWidget*, const QString&, const QString&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString choose_folder(QWidget*, const QString&) override { return {}; }
    std::optional<QColor> choose_color(QWidget*, const QString&, const QColor&) override { return std::nullopt; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    OutputFolder ask_output_folder(QWidget*) override { return OutputFolder::StandardDialog; }
};

void BM_RicercaHamqth(benchmark::State& s)
{
    const qint64 corpo = s.range(0);
    QTemporaryDir home;
    const QByteArray vecchia_home = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    {
        QFile f(home.filePath(QStringLiteral(".adif_vek_profili.json")));
        f.open(QIODevice::WriteOnly);
        f.write(R"({"P":{"hamqth_username":"u","hamqth_password":"p"}})");
    }
    auto prompts_muti = std::make_shared<PromptsMuti>();
    set_prompts(prompts_muti);
    LudranoApp::tempi.mostra_splash = false;
    auto* w = new LudranoApp;
    w->profilo_attivo = QStringLiteral("P");
    PeerHamqth peer(corpo);
    net::indirizzi_servizi().hamqth = peer.url();
    QApplication::processEvents();

    double gap_max = 0, durata = 0, memoria = 0;
    for (auto _ : s) {
        prompts_muti->box = 0;
        const long rss_prima = bench::rss_kb();
        QElapsedTimer orologio;
        orologio.start();
        bench::SondaCiclo sonda;
        sonda.avvia();
        w->_cerca_hamqth(QStringLiteral("QA1XYZ"));
        // Until the outcome's box (the time-out, or the refused reply) has been shown.
        bench::attendi([&] { return prompts_muti->box != 0 || orologio.elapsed() >= 60000; });
        durata = orologio.elapsed();
        sonda.ferma();
        gap_max = std::max(gap_max, sonda.ritardo_max_ms());
        memoria = (bench::rss_kb() - rss_prima) / 1024.0;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    s.counters["attesa_ui_max_ms"] = gap_max;
    s.counters["durata_ms"] = durata;
    s.counters["memoria_MB"] = memoria;
    s.counters["box"] = prompts_muti->box;
    delete w;
    set_prompts(nullptr);
    qputenv("HOME", vecchia_home);
}

} // namespace

// 0: a silent server (the look-up ends at its 10 s time-out); 50 MB: a reply over its bound.
BENCHMARK(BM_RicercaHamqth)->Arg(0)->Arg(50LL * 1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return ludrano::bench::esegui_benchmark(argc, argv);
}
