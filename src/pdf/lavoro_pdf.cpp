#include "pdf/lavoro_pdf.h"

#include "pdf/canvas.h"

#include <QThreadPool>

#include <exception>

namespace ludrano::pdf {

LavoroPdf::LavoroPdf(Documento documento, QString percorso, Pagine pagine)
    : LavoroPdf(std::move(percorso), [d = std::move(documento), p = std::move(pagine)](const QString& file, Avanzamento& a) {
          ElegantNumberedCanvas canvas(file, d.pagina);
          canvas.stazione_call = p.stazione_call;
          canvas.dettagli_op = p.dettagli_op;
          canvas.colore_primario = p.colore_primario;
          scrivi_pdf(d, canvas, &a);
      })
{
}

LavoroPdf::LavoroPdf(QString percorso, Costruzione costruisci) : m_percorso(std::move(percorso))
{
    m_thread = std::thread([stato = m_stato, file = m_percorso, costruisci = std::move(costruisci),
                            passo = passo_avvio]() mutable {
        if (passo)
            passo();
        try {
            costruisci(file, stato->avanzamento);
        } catch (const GenerazioneAnnullata&) {
            stato->annullato = true;
        } catch (const std::exception& e) {
            stato->errore = QString::fromUtf8(e.what());
            if (stato->errore.isEmpty())
                stato->errore = QStringLiteral("errore sconosciuto");
        } catch (...) {
            stato->errore = QStringLiteral("errore sconosciuto");
        }
        // What the build printed (a copy of thousands of contacts) is freed here, before the
        // UI thread hears of the end.
        costruisci = nullptr;
        stato->fatto.store(true, std::memory_order_release);
    });
}

LavoroPdf::~LavoroPdf()
{
    if (!m_thread.joinable())
        return;
    if (fatto()) {
        m_thread.join();
        return;
    }
    annulla();
    // A pool thread joins it, so that the application still waits for it when it ends.
    QThreadPool::globalInstance()->start(
        [t = std::make_shared<std::thread>(std::move(m_thread))] { t->join(); });
}

void LavoroPdf::attendi()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace ludrano::pdf
