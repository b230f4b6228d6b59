#pragma once
// A PDF a window prints on a worker, with a progress window over it and its Cancel. The window
// stays in use meanwhile; the progress follows the build, and once the build has ended the
// window is called back to tell its outcome (concludi, then its own messages). From its making
// to its end the print counts as a write under way: closing the program waits for it, and for
// the outcome to be told, until this object goes.

#include "gui/main_window.h"
#include "gui/scrittura_lavoratore.h"
#include "pdf/lavoro_pdf.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace ludrano {

class ProgressoPdfDialog;

class StampaPdf {
public:
    // The texts of the progress window, by key: the title, and the steps of laying out and of
    // writing (each with {n} and {tot}), with the share of the time the laying out takes.
    struct Passi {
        const char* titolo;
        const char* impagina;
        const char* scrive;
        double quota_impaginazione;
    };

    // Starts the build of `percorso` and shows the progress over `finestra`. `conferma` is the
    // operator's confirmation of the file, when a main window asked for one. `finita` is called
    // on `finestra`'s turn of the event loop once the build has ended, while `finestra` lives
    // (a window that dropped this print and started another finds the new one still running).
    StampaPdf(QWidget* finestra, std::optional<LudranoApp::ScritturaConfermata> conferma, const QString& percorso,
              pdf::LavoroPdf::Costruzione costruisci, Passi passi, std::function<void()> finita);
    // A print still running is stopped, its window closed; nothing is concluded (lascia does).
    ~StampaPdf();
    StampaPdf(const StampaPdf&) = delete;
    StampaPdf& operator=(const StampaPdf&) = delete;

    bool in_corso() const { return !m_lavoro->fatto(); }
    // Brings the progress window forward (a second Generate).
    void mostra();
    // Once the build has ended: concludes the confirmed write with its outcome and says whether
    // the file was written whole. The progress window stays until chiudi_progresso.
    bool concludi();
    void chiudi_progresso();
    // Stops the print at its next look (its window closes); nothing is told. A build that had
    // already written its whole file leaves it written.
    void lascia();

    const pdf::LavoroPdf& lavoro() const { return *m_lavoro; }
    ProgressoPdfDialog* progresso() const { return m_progresso.data(); }

private:
    // The progress window to the build's counts.
    void aggiorna();

    QPointer<QWidget> m_finestra;
    std::optional<LudranoApp::ScritturaConfermata> m_conferma;
    ScritturaAnnunciata m_annuncio;
    Passi m_passi;
    std::shared_ptr<pdf::LavoroPdf> m_lavoro;
    QPointer<ProgressoPdfDialog> m_progresso;
    bool m_concluso = false;
    QTimer m_sonda; // looks at the build now and then
};

} // namespace ludrano
