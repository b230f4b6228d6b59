/*
 * Follows a PDF build by polling it from a timer on the window's side. Each tick moves the
 * progress while the build runs; the first tick after its end stops the timer and queues the
 * window's callback, from which concludi is to be called. One flag keeps the confirmed write from
 * being concluded twice, and also tells lascia and the destructor whether there is still a build
 * to cancel.
 */
#include "gui/stampa_pdf.h"

#include "config.h"
#include "gui/dialogs/progresso_pdf.h"

#include <algorithm>

namespace ludrano {

StampaPdf::StampaPdf(QWidget* finestra, std::optional<LudranoApp::ScritturaConfermata> conferma,
                     const QString& percorso, pdf::LavoroPdf::Costruzione costruisci, Passi passi,
                     std::function<void()> finita)
    : m_finestra(finestra), m_conferma(std::move(conferma)), m_annuncio(app_sopra(finestra)), m_passi(passi),
      m_lavoro(std::make_shared<pdf::LavoroPdf>(percorso, std::move(costruisci)))
{
    // The progress may be pressed while this object goes: it reaches the build only while it is there.
    auto* progresso = new ProgressoPdfDialog(finestra, T(m_passi.titolo),
                                             [lavoro = std::weak_ptr<pdf::LavoroPdf>(m_lavoro)] {
                                                 if (const auto l = lavoro.lock())
                                                     l->annulla();
                                             });
    progresso->setAttribute(Qt::WA_DeleteOnClose);
    progresso->setWindowModality(Qt::NonModal);
    // The dialog deletes itself on close, which nulls this pointer; hence the checks before each
    // use.
    m_progresso = progresso;
    progresso->aggiorna(0.0, T(m_passi.titolo));
    progresso->show();
    const LudranoApp* app = app_sopra(finestra);
    m_sonda.setInterval(app ? app->pdf_poll_ms : 400);
    QObject::connect(&m_sonda, &QTimer::timeout, [this, finita = std::move(finita)] {
        if (in_corso()) {
            aggiorna();
            return;
        }
        m_sonda.stop();
        // Queued, so the callback runs after this slot has returned and may destroy the print,
        // timer included.
        if (m_finestra)
            QMetaObject::invokeMethod(m_finestra, finita, Qt::QueuedConnection);
    });
    m_sonda.start();
}

StampaPdf::~StampaPdf()
{
    // Its window may be going with the main window: the write is left unconcluded then.
    if (!m_concluso)
        m_lavoro->annulla();
    chiudi_progresso();
}

void StampaPdf::aggiorna()
{
    ProgressoPdfDialog* p = m_progresso;
    if (!p)
        return;
    const pdf::LavoroPdf& l = *m_lavoro;
    const int totale = l.totale();
    const int scritte = l.scritte();
    // With a share of 0.4 and 10 pages, 5 laid out give 0.2 and 5 written give 0.4 + 0.6 * 5 / 10
    // = 0.7. The texts name the page in hand, capped at the total.
    const double quota = m_passi.quota_impaginazione;
    if (totale == 0)
        p->aggiorna(0.0, T(m_passi.titolo));
    else if (scritte == 0)
        p->aggiorna(quota * l.pagine() / totale,
                    T(m_passi.impagina, {{"n", std::min(l.pagine() + 1, totale)}, {"tot", totale}}));
    else
        p->aggiorna(quota + (1.0 - quota) * scritte / totale,
                    T(m_passi.scrive, {{"n", std::min(scritte + 1, totale)}, {"tot", totale}}));
}

void StampaPdf::mostra()
{
    if (m_progresso) {
        m_progresso->raise();
        m_progresso->activateWindow();
    }
}

bool StampaPdf::concludi()
{
    const pdf::LavoroPdf& l = *m_lavoro;
    const bool scritto = l.fatto() && !l.annullato() && l.errore().isEmpty();
    if (!m_concluso) {
        // Set even when no main window is left to tell, and before telling it, so a nested call
        // cannot conclude again.
        m_concluso = true;
        if (m_conferma)
            if (LudranoApp* app = app_sopra(m_finestra))
                app->_scrittura_conclusa(*m_conferma, scritto);
    }
    return scritto;
}

void StampaPdf::chiudi_progresso()
{
    if (m_progresso)
        m_progresso->chiudi();
}

void StampaPdf::lascia()
{
    if (!m_concluso)
        m_lavoro->annulla();
    chiudi_progresso();
    // If the build has not stopped yet, fatto() is false and the write is concluded as not
    // written, without waiting.
    concludi();
}

} // namespace ludrano
