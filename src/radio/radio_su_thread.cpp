/*
 * Gives a rig backend a thread of its own and forwards the RadioBackend calls to it. Work reaches
 * that thread as queued calls on a context object living there, so exchanges run one at a time in
 * the order they were queued. Callers either wait for the answer or post work and go on.
 * Destruction does not wait: the shared state keeps the backend alive until its thread has dropped
 * it, and the ended thread is freed by a later collection or when the application ends.
 */
#include "radio/radio_su_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

namespace ludrano {

namespace {

// The threads of destroyed backends, each still finishing its last exchange; only the UI
// thread touches the list.
struct ThreadInChiusura {
    QThread* thread;
    QObject* contesto;
};

std::vector<ThreadInChiusura>& lista_in_chiusura()
{
    static std::vector<ThreadInChiusura> lista;
    return lista;
}

// Call only for a finished thread: destroying a running QThread aborts the program.
void libera(const ThreadInChiusura& t)
{
    delete t.contesto; // its thread has ended
    delete t.thread;
}

// Frees the threads that have ended; with `tutti`, waits for the others first.
void raccogli(bool tutti)
{
    auto& lista = lista_in_chiusura();
    for (auto it = lista.begin(); it != lista.end();) {
        // After the wait isFinished() holds, so with `tutti` the list ends up empty.
        if (tutti)
            it->thread->wait();
        if (it->thread->isFinished()) {
            libera(*it);
            it = lista.erase(it);
        } else {
            ++it;
        }
    }
}

void alla_fine_dell_applicazione()
{
    raccogli(true);
}

} // namespace

RadioSuThread::RadioSuThread(std::unique_ptr<RadioBackend> interno) : m_stato(std::make_shared<Stato>())
{
    // A function static, so the routine is registered once however many backends are created.
    static const bool registrato = [] {
        qAddPostRoutine(&alla_fine_dell_applicazione);
        return true;
    }();
    (void)registrato;
    m_stato->interno = std::move(interno);
    // Read before the thread starts, so that avviato_da_noi() has an answer from the beginning.
    m_stato->avviato = m_stato->interno->avviato_da_noi();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("radio"));
    // Created without a parent, since moveToThread() refuses an object that has one.
    m_contesto = new QObject;
    m_contesto->moveToThread(m_thread);
    m_thread->start();
    m_disponibile = attendi([](RadioBackend& r) { return r.disponibile(); });
}

RadioSuThread::~RadioSuThread()
{
    raccogli(false);
    // Set before the interruption, so that work still queued finds it and returns instead of
    // starting a new exchange. interrompi() is called from this thread, and the backend still
    // exists because only the closing call queued next destroys it.
    m_stato->fine = true;
    m_stato->interno->interrompi();
    // After the exchange under way; everything queued before it is skipped.
    QMetaObject::invokeMethod(
        m_contesto,
        [s = m_stato] {
            // The backend is destroyed on the thread that ran its exchanges, as thread-bound
            // automation objects require; only then does the event loop end.
            s->interno.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    lista_in_chiusura().push_back({m_thread, m_contesto});
}

void RadioSuThread::attendi_chiusure()
{
    raccogli(true);
}

int RadioSuThread::in_chiusura()
{
    raccogli(false);
    return int(lista_in_chiusura().size());
}

// lavoro runs on the radio thread, and the function it returns runs on the application object's
// thread; an empty one delivers nothing. `fine` is tested again after the exchange because the
// destructor may have run meanwhile.
void RadioSuThread::posta(std::function<std::function<void()>(RadioBackend&)> lavoro)
{
    QMetaObject::invokeMethod(
        m_contesto,
        [s = m_stato, lavoro = std::move(lavoro)] {
            if (s->fine)
                return;
            std::function<void()> consegna = lavoro(*s->interno);
            s->avviato = s->interno->avviato_da_noi();
            // The application object outlives every thread of ours (see attendi_chiusure).
            if (consegna && !s->fine)
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(consegna), Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// Blocks the caller until the work is done, which is why lavoro can be captured by reference and
// the state by plain pointer. Never call it from the radio thread itself: it would wait for its
// own queue and deadlock.
void RadioSuThread::aspetta(const std::function<void(RadioBackend&)>& lavoro) const
{
    Stato* s = m_stato.get();
    QMetaObject::invokeMethod(
        m_contesto,
        [s, &lavoro] {
            lavoro(*s->interno);
            s->avviato = s->interno->avviato_da_noi();
        },
        Qt::BlockingQueuedConnection);
}

void RadioSuThread::esegui(std::function<void(RadioBackend&)> lavoro)
{
    posta([lavoro = std::move(lavoro)](RadioBackend& r) -> std::function<void()> {
        lavoro(r);
        return {};
    });
}

bool RadioSuThread::connetti(bool avvia_se_serve)
{
    return attendi([=](RadioBackend& r) { return r.connetti(avvia_se_serve); });
}

bool RadioSuThread::_assicura()
{
    return attendi([](RadioBackend& r) { return r._assicura(); });
}

std::optional<Hz> RadioSuThread::get_freq()
{
    return attendi([](RadioBackend& r) { return r.get_freq(); });
}

std::pair<std::optional<Hz>, std::optional<Hz>> RadioSuThread::get_freq_ab()
{
    return attendi([](RadioBackend& r) { return r.get_freq_ab(); });
}

std::optional<QString> RadioSuThread::get_modo()
{
    return attendi([](RadioBackend& r) { return r.get_modo(); });
}

std::pair<std::optional<QString>, std::optional<QString>> RadioSuThread::get_modo_ab()
{
    return attendi([](RadioBackend& r) { return r.get_modo_ab(); });
}

bool RadioSuThread::set_freq(Hz hz)
{
    return attendi([=](RadioBackend& r) { return r.set_freq(hz); });
}

bool RadioSuThread::set_modo(const QString& modo, bool dig_come_usbd)
{
    // Capturing the arguments by reference works only because attendi() returns after the call has
    // run; posted work must hold copies.
    return attendi([&](RadioBackend& r) { return r.set_modo(modo, dig_come_usbd); });
}

bool RadioSuThread::qsy(Hz hz, const std::optional<QString>& modo, bool dig_come_usbd, bool usa_bandplan)
{
    return attendi([&](RadioBackend& r) { return r.qsy(hz, modo, dig_come_usbd, usa_bandplan); });
}

std::optional<bool> RadioSuThread::is_split()
{
    return attendi([](RadioBackend& r) { return r.is_split(); });
}

std::optional<bool> RadioSuThread::toggle_split()
{
    return attendi([](RadioBackend& r) { return r.toggle_split(); });
}

bool RadioSuThread::vfo_swap()
{
    return attendi([](RadioBackend& r) { return r.vfo_swap(); });
}

std::optional<QString> RadioSuThread::nome_radio()
{
    return attendi([](RadioBackend& r) { return r.nome_radio(); });
}

bool RadioSuThread::chiudi_omnirig(bool forza)
{
    return attendi([=](RadioBackend& r) { return r.chiudi_omnirig(forza); });
}

bool RadioSuThread::avviato_da_noi() const
{
    // The copy taken after the latest exchange, so the caller does not queue behind a slow one.
    return m_stato->avviato;
}

QString RadioSuThread::diagnostica()
{
    return attendi([](RadioBackend& r) { return r.diagnostica(); });
}

} // namespace ludrano
