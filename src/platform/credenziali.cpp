#include "platform/credenziali.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <functional>
#include <optional>

namespace ludrano::platform {

namespace {

// Every entry of ours sits under this service prefix followed by the profile name.
const QString kServizio = QStringLiteral("ADIF VEK/");

struct Risposta {
    QKeychain::Error errore = QKeychain::NoError;
    QString testo;
    QString valore;
};

// The one thread that runs every keychain job of the run. qtkeychain queues its jobs on an
// object that lives in the thread of the first job, so that thread must outlive them all;
// the caller waits on a semaphore, so no event of its own thread runs meanwhile.
class Esecutore {
public:
    static Esecutore& istanza()
    {
        static Esecutore* e = new Esecutore;
        return *e;
    }

    // Nothing when the job did not finish within `attesa`, or an earlier one is still pending.
    std::optional<Risposta> esegui(std::function<QKeychain::Job*()> crea, std::chrono::milliseconds attesa)
    {
        if (m_in_sospeso.load() > 0)
            return std::nullopt;
        struct Stato {
            QSemaphore fatto;
            Risposta risposta;
        };
        auto stato = std::make_shared<Stato>();
        ++m_in_sospeso;
        QMetaObject::invokeMethod(
            m_contesto,
            [this, stato, crea = std::move(crea)] {
                QKeychain::Job* job = crea();
                job->setInsecureFallback(false);
                job->setAutoDelete(true);
                QObject::connect(job, &QKeychain::Job::finished, job, [this, stato](QKeychain::Job* j) {
                    stato->risposta.errore = j->error();
                    stato->risposta.testo = j->errorString();
                    if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                        stato->risposta.valore = r->textData();
                    --m_in_sospeso;
                    stato->fatto.release();
                });
                job->start();
            },
            Qt::QueuedConnection);
        if (!stato->fatto.tryAcquire(1, static_cast<int>(attesa.count())))
            return std::nullopt;
        return stato->risposta;
    }

private:
    Esecutore()
    {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("credenziali"));
        m_contesto = new QObject;
        m_contesto->moveToThread(m_thread);
        m_thread->start();
        qAddPostRoutine(&Esecutore::ferma);
    }

    // At the application's end; a job stuck in the store must not hold the exit up.
    static void ferma()
    {
        Esecutore& e = istanza();
        e.m_thread->quit();
        if (e.m_thread->wait(2000)) {
            delete e.m_contesto;
            delete e.m_thread;
        }
    }

    QThread* m_thread = nullptr;
    QObject* m_contesto = nullptr;
    std::atomic<int> m_in_sospeso{0};
};

QString non_risponde(std::chrono::milliseconds attesa)
{
    return QStringLiteral("il portachiavi del sistema non risponde (attesa massima %1 s)")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(attesa).count());
}

QString motivo(const Risposta& r)
{
    return r.testo.isEmpty() ? QStringLiteral("errore del portachiavi del sistema (%1)").arg(int(r.errore))
                             : r.testo;
}

std::shared_ptr<Credenziali>& installato()
{
    static std::shared_ptr<Credenziali> store;
    return store;
}

} // namespace

CredenzialiDiSistema::CredenzialiDiSistema(std::chrono::milliseconds attesa) : m_attesa(attesa) {}

LetturaCredenziale CredenzialiDiSistema::leggi(const QString& profilo, const QString& chiave)
{
    const auto r = Esecutore::istanza().esegui(
        [servizio = kServizio + profilo, chiave] {
            auto* job = new QKeychain::ReadPasswordJob(servizio);
            job->setKey(chiave);
            return job;
        },
        m_attesa);
    if (!r)
        return {LetturaCredenziale::Esito::Errore, {}, non_risponde(m_attesa)};
    if (r->errore == QKeychain::NoError)
        return {LetturaCredenziale::Esito::Trovata, r->valore, {}};
    if (r->errore == QKeychain::EntryNotFound)
        return {LetturaCredenziale::Esito::Assente, {}, {}};
    return {LetturaCredenziale::Esito::Errore, {}, motivo(*r)};
}

EsitoCredenziale CredenzialiDiSistema::scrivi(const QString& profilo, const QString& chiave, const QString& valore)
{
    const auto r = Esecutore::istanza().esegui(
        [servizio = kServizio + profilo, chiave, valore] {
            auto* job = new QKeychain::WritePasswordJob(servizio);
            job->setKey(chiave);
            job->setTextData(valore);
            return job;
        },
        m_attesa);
    if (!r)
        return {false, non_risponde(m_attesa)};
    if (r->errore == QKeychain::NoError)
        return {true, {}};
    return {false, motivo(*r)};
}

EsitoCredenziale CredenzialiDiSistema::elimina(const QString& profilo, const QString& chiave)
{
    const auto r = Esecutore::istanza().esegui(
        [servizio = kServizio + profilo, chiave] {
            auto* job = new QKeychain::DeletePasswordJob(servizio);
            job->setKey(chiave);
            return job;
        },
        m_attesa);
    if (!r)
        return {false, non_risponde(m_attesa)};
    if (r->errore == QKeychain::NoError || r->errore == QKeychain::EntryNotFound)
        return {true, {}};
    return {false, motivo(*r)};
}

LetturaCredenziale CredenzialiInMemoria::leggi(const QString& profilo, const QString& chiave)
{
    ++m_chiamate;
    if (m_rifiuta_letture)
        return {LetturaCredenziale::Esito::Errore, {}, QStringLiteral("archivio di prova: lettura rifiutata")};
    const auto it = m_voci.find({profilo, chiave});
    if (it == m_voci.end())
        return {LetturaCredenziale::Esito::Assente, {}, {}};
    return {LetturaCredenziale::Esito::Trovata, it->second, {}};
}

EsitoCredenziale CredenzialiInMemoria::scrivi(const QString& profilo, const QString& chiave, const QString& valore)
{
    ++m_chiamate;
    if (m_rifiuta_scritture)
        return {false, QStringLiteral("archivio di prova: scrittura rifiutata")};
    m_voci[{profilo, chiave}] = valore;
    return {true, {}};
}

EsitoCredenziale CredenzialiInMemoria::elimina(const QString& profilo, const QString& chiave)
{
    ++m_chiamate;
    if (m_rifiuta_scritture)
        return {false, QStringLiteral("archivio di prova: eliminazione rifiutata")};
    m_voci.erase({profilo, chiave});
    return {true, {}};
}

void CredenzialiInMemoria::rifiuta(bool letture, bool scritture)
{
    m_rifiuta_letture = letture;
    m_rifiuta_scritture = scritture;
}

Credenziali& credenziali()
{
    if (!installato())
        installato() = std::make_shared<CredenzialiDiSistema>();
    return *installato();
}

void imposta_credenziali(std::shared_ptr<Credenziali> store)
{
    installato() = std::move(store);
}

} // namespace ludrano::platform
