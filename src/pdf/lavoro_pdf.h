#pragma once
// One PDF build running on its own thread: it owns what it prints, lays it out and writes the
// file, while the UI thread reads its progress and, once it is done, its outcome. A cancel
// stops it at its next row, label or page, with no file written. A build still running when
// the object goes is cancelled and left to end on its own: nothing waits for it there, and
// what it holds is freed on its thread.

#include "pdf/layout.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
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
    // Writes the file at the path it is given, counting its progress in the Avanzamento and
    // looking at its annulla; throws std::exception, GenerazioneAnnullata once cancelled.
    using Costruzione = std::function<void(const QString& percorso, Avanzamento& avanzamento)>;

    // Both start the thread at once: the logbook's document on its numbered pages, or any
    // other build.
    LavoroPdf(Documento documento, QString percorso, Pagine pagine);
    LavoroPdf(QString percorso, Costruzione costruisci);
    ~LavoroPdf();
    LavoroPdf(const LavoroPdf&) = delete;
    LavoroPdf& operator=(const LavoroPdf&) = delete;

    // Pages laid out so far, the pages the document will have (0 until the build knows), and
    // the pages written into the file so far.
    int pagine() const { return m_stato->avanzamento.pagine.load(std::memory_order_acquire); }
    int totale() const { return m_stato->avanzamento.totale.load(std::memory_order_acquire); }
    int scritte() const { return m_stato->avanzamento.scritte.load(std::memory_order_acquire); }
    // True once the thread has finished, with or without an error.
    bool fatto() const { return m_stato->fatto.load(std::memory_order_acquire); }
    // Why the build failed; empty on success and after a cancel. Meaningful once fatto() is true.
    const QString& errore() const { return m_stato->errore; }
    // The build stopped at a cancel, and wrote no file. Meaningful once fatto() is true.
    bool annullato() const { return m_stato->annullato; }
    // Asks the build to stop at its next look; a build that has already written its file
    // ends as written.
    void annulla() { m_stato->avanzamento.annulla.store(true, std::memory_order_release); }
    const QString& percorso() const { return m_percorso; }
    // Waits until the thread has finished.
    void attendi();
    // Runs on the thread before it writes anything (tests hold the build there).
    static inline std::function<void()> passo_avvio;

private:
    // What the thread shares with this object, which may go first.
    struct Stato {
        Avanzamento avanzamento;
        std::atomic<bool> fatto{false};
        QString errore;         // written before fatto is set
        bool annullato = false; // likewise
    };

    QString m_percorso;
    std::shared_ptr<Stato> m_stato = std::make_shared<Stato>();
    std::thread m_thread;
};

} // namespace ludrano::pdf
