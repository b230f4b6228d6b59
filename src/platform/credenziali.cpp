/*
 * Keeps secrets in the system keychain through qtkeychain, or in a map that stands in for it. A
 * system call packs the making of its job and the handling of its answer into two closures: the
 * first runs on one long-lived worker thread, the second comes back as a queued call on the
 * application object's thread. There the library's error code becomes the store's own result, with
 * a time-out told apart from a refusal. The in-memory store runs the same calls on the caller's
 * thread, at once or when released. One shared pointer selects the store in use.
 */
#include "platform/credenziali.h"

#include <QCoreApplication>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <mutex>

#ifdef __GLIBC__
#include <libintl.h>
#endif

namespace ludrano::platform {

namespace {

// Every entry of ours sits under this service prefix followed by the profile name.
const QString kServizio = QStringLiteral("ADIF VEK/");

// What a finished job leaves behind, copied out as plain values because the job deletes itself and
// the answer runs later on another thread.
struct RispostaPortachiavi {
    QKeychain::Error errore = QKeychain::NoError;
    QString testo;
    QString valore;
};

// The one thread that runs every keychain job of the run. qtkeychain queues its jobs on an
// object that lives in the thread of the first job, so that thread must outlive them all.
// Answers go to the main thread as queued calls, until the application ends.
class EsecutorePortachiavi {
public:
    static EsecutorePortachiavi& istanza()
    {
        // Allocated once and never deleted, so no static destructor can run while the thread is
        // still inside a job. ferma() frees the thread and the context object, not this one.
        static EsecutorePortachiavi* e = new EsecutorePortachiavi;
        return *e;
    }

    // `crea` runs on the worker thread, so the job is built, started and finished there;
    // consegna() then takes `risposta` back to the application's thread.
    void esegui(std::function<QKeychain::Job*()> crea, std::function<void(const RispostaPortachiavi&)> risposta)
    {
        QMetaObject::invokeMethod(
            m_contesto,
            [this, crea = std::move(crea), risposta = std::move(risposta)] {
                QKeychain::Job* job = crea();
                job->setInsecureFallback(false);
                job->setAutoDelete(true);
                // Connected before start(), so that a job which finishes at once is still heard.
                // The job is also the context of the connection, which therefore ends with it.
                QObject::connect(job, &QKeychain::Job::finished, job, [this, risposta](QKeychain::Job* j) {
                    RispostaPortachiavi r;
                    r.errore = j->error();
                    r.testo = j->errorString();
                    // Only a read job carries text: for a write or a deletion the cast gives null
                    // and valore stays empty.
                    if (auto* l = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                        r.valore = l->textData();
                    consegna([risposta, r] {
                        if (risposta)
                            risposta(r);
                    });
                });
                job->start();
            },
            Qt::QueuedConnection);
    }

private:
    EsecutorePortachiavi()
    {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("credenziali"));
        m_contesto = new QObject;
        // Calls queued on this object run in the event loop of the thread it lives in, which is
        // what takes the jobs off the caller's thread.
        m_contesto->moveToThread(m_thread);
        m_thread->start();
        qAddPostRoutine(&EsecutorePortachiavi::ferma);
    }

    void consegna(std::function<void()> f)
    {
        // The lock covers both the test and the posting. ferma() sets the flag under the same
        // mutex, so once it has done so no late answer reaches for the application object, which
        // is being destroyed.
        const std::lock_guard<std::mutex> l(m_mutex);
        if (!m_finito)
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    }

    // At the application's end; a job stuck in the store must not hold the exit up.
    static void ferma()
    {
        EsecutorePortachiavi& e = istanza();
        {
            const std::lock_guard<std::mutex> l(e.m_mutex);
            e.m_finito = true;
        }
        e.m_thread->quit();
        // If the thread has not ended after two seconds, both objects stay allocated: destroying a
        // QThread that is still running would crash the program on its way out.
        if (e.m_thread->wait(2000)) {
            delete e.m_contesto;
            delete e.m_thread;
        }
    }

    QThread* m_thread = nullptr;
    QObject* m_contesto = nullptr;
    std::mutex m_mutex;
    bool m_finito = false;
};

// Falls back on the numeric error code when the library gives no text, so that a failure never
// reaches the caller without a reason.
QString motivo(const RispostaPortachiavi& r)
{
    return r.testo.isEmpty() ? QStringLiteral("errore del portachiavi del sistema (%1)").arg(int(r.errore)) : r.testo;
}

// The text GLib's D-Bus gives a call whose reply did not come in time; libsecret passes it
// on as it is, and qtkeychain files it as OtherError.
const char* const kTempoScaduto = "Timeout was reached";

// The store gave up waiting on itself: a silence, not a refusal. GLib's text may come
// translated, and QtDBus names the same case its own way.
bool tempo_scaduto(const RispostaPortachiavi& r)
{
    // Only the library's catch-all error can be a time-out. A denied access or a missing entry
    // keeps its meaning whatever its text says.
    if (r.errore != QKeychain::OtherError)
        return false;
    if (r.testo.contains(QLatin1String(kTempoScaduto), Qt::CaseInsensitive)
        || r.testo.contains(QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        || r.testo.contains(QLatin1String("Did not receive a reply")))
        return true;
#ifdef __GLIBC__
    // Without a translation dgettext() returns the text it was given, which has already been
    // searched for above; the comparison then spares a second search.
    const QString tradotto = QString::fromUtf8(dgettext("glib20", kTempoScaduto));
    return tradotto != QLatin1String(kTempoScaduto) && r.testo.contains(tradotto);
#else
    return false;
#endif
}

// A static inside the function exists from the first call, whatever the order in which other
// static objects are built.
std::shared_ptr<Credenziali>& installato()
{
    static std::shared_ptr<Credenziali> store;
    return store;
}

} // namespace

void CredenzialiDiSistema::leggi(const QString& profilo, const QString& chiave, Letta risposta)
{
    if (!risposta)
        risposta = [](const auto&) {};
    // The closures hold copies, since the caller's strings may be gone when the worker builds the
    // job. The profile "casa" is filed under the service "ADIF VEK/casa".
    EsecutorePortachiavi::istanza().esegui(
        [servizio = kServizio + profilo, chiave] {
            auto* job = new QKeychain::ReadPasswordJob(servizio);
            job->setKey(chiave);
            return job;
        },
        [risposta = std::move(risposta)](const RispostaPortachiavi& r) {
            // A missing entry is an answer of its own, not an error. The time-out must be tested
            // before the general error, which would otherwise take it too.
            if (r.errore == QKeychain::NoError)
                risposta({LetturaCredenziale::Esito::Trovata, r.valore, {}});
            else if (r.errore == QKeychain::EntryNotFound)
                risposta({LetturaCredenziale::Esito::Assente, {}, {}});
            else if (tempo_scaduto(r))
                risposta({LetturaCredenziale::Esito::Silenzio, {}, motivo(r)});
            else
                risposta({LetturaCredenziale::Esito::Errore, {}, motivo(r)});
        });
}

void CredenzialiDiSistema::scrivi(const QString& profilo, const QString& chiave, const QString& valore, Fatto risposta)
{
    if (!risposta)
        risposta = [](const auto&) {};
    EsecutorePortachiavi::istanza().esegui(
        [servizio = kServizio + profilo, chiave, valore] {
            auto* job = new QKeychain::WritePasswordJob(servizio);
            job->setKey(chiave);
            job->setTextData(valore);
            return job;
        },
        [risposta = std::move(risposta)](const RispostaPortachiavi& r) {
            risposta(r.errore == QKeychain::NoError ? EsitoCredenziale{true, {}}
                                                    : EsitoCredenziale{false, motivo(r), tempo_scaduto(r)});
        });
}

void CredenzialiDiSistema::elimina(const QString& profilo, const QString& chiave, Fatto risposta)
{
    if (!risposta)
        risposta = [](const auto&) {};
    EsecutorePortachiavi::istanza().esegui(
        [servizio = kServizio + profilo, chiave] {
            auto* job = new QKeychain::DeletePasswordJob(servizio);
            job->setKey(chiave);
            return job;
        },
        [risposta = std::move(risposta)](const RispostaPortachiavi& r) {
            const bool ok = r.errore == QKeychain::NoError || r.errore == QKeychain::EntryNotFound;
            risposta(ok ? EsitoCredenziale{true, {}} : EsitoCredenziale{false, motivo(r), tempo_scaduto(r)});
        });
}

// The one gate of the three calls: it counts the call, then runs the work or holds it for
// rilascia(). The work looks at the refusal flags and the time-out counter only when it runs, so a
// held call follows the settings in force at its release.
void CredenzialiInMemoria::esegui(std::function<void()> lavoro)
{
    ++m_chiamate;
    if (m_trattieni)
        m_trattenute.push_back(std::move(lavoro));
    else
        lavoro();
}

// Uses up one of the time-outs set by scadi(). After scadi(2) two calls get true while the counter
// goes from 2 to 0, and the third gets false.
bool CredenzialiInMemoria::scade()
{
    if (m_scadute <= 0)
        return false;
    --m_scadute;
    return true;
}

void CredenzialiInMemoria::leggi(const QString& profilo, const QString& chiave, Letta risposta)
{
    esegui([this, profilo, chiave, risposta = std::move(risposta)] {
        LetturaCredenziale r;
        // The time-out comes first, so it wins over a refusal and hides an entry that is there.
        // When no branch applies, r keeps its default, Assente.
        if (scade()) {
            r = {LetturaCredenziale::Esito::Silenzio, {}, QString::fromLatin1(kTempoScaduto)};
        } else if (m_rifiuta_letture) {
            r = {LetturaCredenziale::Esito::Errore, {}, QStringLiteral("archivio di prova: lettura rifiutata")};
        } else if (const auto it = m_voci.find({profilo, chiave}); it != m_voci.end()) {
            r = {LetturaCredenziale::Esito::Trovata, it->second, {}};
        }
        if (risposta)
            risposta(r);
    });
}

void CredenzialiInMemoria::scrivi(const QString& profilo, const QString& chiave, const QString& valore, Fatto risposta)
{
    esegui([this, profilo, chiave, valore, risposta = std::move(risposta)] {
        // A refused write leaves the map alone and uses up no time-out, because scade() is asked
        // only after a write that was done.
        EsitoCredenziale e{true, {}};
        if (m_rifiuta_scritture)
            e = {false, QStringLiteral("archivio di prova: scrittura rifiutata")};
        else
            m_voci[{profilo, chiave}] = valore;
        // The keyring woke and took it, after the library had stopped waiting.
        if (e.ok && scade())
            e = {false, QString::fromLatin1(kTempoScaduto), true};
        if (risposta)
            risposta(e);
    });
}

void CredenzialiInMemoria::elimina(const QString& profilo, const QString& chiave, Fatto risposta)
{
    esegui([this, profilo, chiave, risposta = std::move(risposta)] {
        EsitoCredenziale e{true, {}};
        if (m_rifiuta_scritture)
            e = {false, QStringLiteral("archivio di prova: eliminazione rifiutata")};
        else
            m_voci.erase({profilo, chiave});
        // As with a write, the entry is already gone when the answer says that the store timed
        // out.
        if (e.ok && scade())
            e = {false, QString::fromLatin1(kTempoScaduto), true};
        if (risposta)
            risposta(e);
    });
}

void CredenzialiInMemoria::rifiuta(bool letture, bool scritture)
{
    m_rifiuta_letture = letture;
    m_rifiuta_scritture = scritture;
}

void CredenzialiInMemoria::trattieni()
{
    m_trattieni = true;
}

void CredenzialiInMemoria::rilascia()
{
    // Cleared before the loop, with the held work moved to a local list, so that a callback making
    // a new call cannot grow the vector being walked. If a callback holds calls again, they land
    // in the emptied member and wait for the next release.
    m_trattieni = false;
    // An answer may lead to further calls, which are done at once now.
    std::vector<std::function<void()>> lavori = std::exchange(m_trattenute, {});
    for (auto& l : lavori)
        l();
}

Credenziali& credenziali()
{
    // The system's store is made on first use, and again after an empty pointer was installed. The
    // reference returned is good only while that store stays installed.
    if (!installato())
        installato() = std::make_shared<CredenzialiDiSistema>();
    return *installato();
}

void imposta_credenziali(std::shared_ptr<Credenziali> store)
{
    installato() = std::move(store);
}

} // namespace ludrano::platform
