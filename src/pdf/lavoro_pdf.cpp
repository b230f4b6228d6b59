#include "pdf/lavoro_pdf.h"

#include "pdf/canvas.h"

#include <exception>

namespace ludrano::pdf {

LavoroPdf::LavoroPdf(Documento documento, QString percorso, Pagine pagine) : m_percorso(std::move(percorso))
{
    m_thread = std::thread([this, d = std::move(documento), p = std::move(pagine), passo = passo_avvio]() mutable {
        if (passo)
            passo();
        esegui(std::move(d), std::move(p));
    });
}

LavoroPdf::~LavoroPdf()
{
    attendi();
}

void LavoroPdf::attendi()
{
    if (m_thread.joinable())
        m_thread.join();
}

void LavoroPdf::esegui(Documento documento, Pagine pagine)
{
    try {
        ElegantNumberedCanvas canvas(m_percorso, documento.pagina);
        canvas.stazione_call = pagine.stazione_call;
        canvas.dettagli_op = pagine.dettagli_op;
        canvas.colore_primario = pagine.colore_primario;
        scrivi_pdf(documento, canvas, &m_avanzamento);
    } catch (const std::exception& e) {
        m_errore = QString::fromUtf8(e.what());
        if (m_errore.isEmpty())
            m_errore = QStringLiteral("errore sconosciuto");
    } catch (...) {
        m_errore = QStringLiteral("errore sconosciuto");
    }
    m_fatto.store(true, std::memory_order_release);
}

} // namespace ludrano::pdf
