#pragma once
// One PDF build running on its own thread: it owns its document, lays it out on a page
// canvas and writes the file, while the UI thread reads its page counter and, once it is
// done, its error. It is never cancelled; its destructor waits for it.

#include "pdf/layout.h"

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace ludrano::pdf {

class LavoroPdf {
public:
    // What the canvas of every page shows in its footer and watermark.
    struct Pagine {
        QString stazione_call;
        QString dettagli_op;
        QString colore_primario = QStringLiteral("#1A365D");
    };

    // Starts the thread at once.
    LavoroPdf(Documento documento, QString percorso, Pagine pagine);
    ~LavoroPdf();
    LavoroPdf(const LavoroPdf&) = delete;
    LavoroPdf& operator=(const LavoroPdf&) = delete;

    // Pages finished so far.
    int pagine() const { return m_avanzamento.pagine.load(std::memory_order_acquire); }
    // True once the thread has finished, with or without an error.
    bool fatto() const { return m_fatto.load(std::memory_order_acquire); }
    // Why the build failed; empty on success. Meaningful once fatto() is true.
    const QString& errore() const { return m_errore; }
    const QString& percorso() const { return m_percorso; }
    // Waits until the thread has finished.
    void attendi();
    // Runs on the thread before it writes anything (tests hold the build there).
    static inline std::function<void()> passo_avvio;

private:
    void esegui(Documento documento, Pagine pagine);

    QString m_percorso;
    Avanzamento m_avanzamento;
    std::atomic<bool> m_fatto{false};
    QString m_errore; // written before m_fatto is set
    std::thread m_thread;
};

} // namespace ludrano::pdf
