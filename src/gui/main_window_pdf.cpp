// The PDF logbook command: options, checks, year and file choice, the content on the UI
// thread, and the layout and writing on a worker that a timer polls.

#include "gui/main_window.h"

#include "config.h"
#include "core/generazione_pdf.h"
#include "core/orologio.h"
#include "core/statistiche.h"
#include "gui/dialogs/anno_pdf.h"
#include "gui/dialogs/colonne_pdf.h"
#include "gui/dialogs/formato_pdf.h"
#include "gui/dialogs/genera_pdf.h"
#include "gui/dialogs/opzioni_registro_pdf.h"
#include "gui/dialogs/progresso_pdf.h"
#include "gui/prompts.h"
#include "gui/scrittura_lavoratore.h"
#include "pdf/lavoro_pdf.h"
#include "pdf/registro.h"
#include "platform/opener.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QTimer>

#include <exception>
#include <utility>

namespace ludrano {

// Entry to the PDF command. It stores the contacts to print and opens the options window;
// _esegui_genera_pdf picks them up when that window asks for the build.
void LudranoApp::processa_e_salva(std::optional<QsoList> scelti)
{
    // The mark stays up from the options window until _fine_pdf. If none of the three windows is
    // visible, the call still returns without starting a second build.
    if (m_pdf_in_corso) {
        // One build at a time: its open window comes forward instead.
        for (QWidget* w : {static_cast<QWidget*>(_progress_dlg.data()), static_cast<QWidget*>(_anno_pdf_dlg.data()),
                           static_cast<QWidget*>(_genera_pdf_dlg.data())}) {
            if (w && w->isVisible()) {
                w->raise();
                w->activateWindow();
                return;
            }
        }
        return;
    }
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("warn_nessun_file"));
        return;
    }
    // Stored before the window opens, since the build reads it from the member later on.
    m_pdf_contatti = _contatti_del_comando(std::move(scelti));
    _apri_dialog_genera_pdf();
}

void LudranoApp::_apri_dialog_genera_pdf()
{
    auto* d = new GeneraPdfDialog(this, aspetto, &_widget_refs);
    d->setAttribute(Qt::WA_DeleteOnClose);
    _genera_pdf_dlg = d;
    // open() returns at once, so the mark must outlive this method. It is dropped by _fine_pdf,
    // through a rejected window or through the end of the build.
    m_pdf_in_corso = true;
    connect(d, &GeneraPdfDialog::colori_richiesti, this, [this] { apri_colori(); });
    connect(d, &GeneraPdfDialog::opzioni_richieste, this, [this] { apri_opzioni_registro_pdf(); });
    // Queued, so the build with its own questions starts from the event loop and not inside the
    // window's signal.
    connect(d, &GeneraPdfDialog::genera, this, [this] { _esegui_genera_pdf(); }, Qt::QueuedConnection);
    connect(d, &QDialog::rejected, this, [this] { _fine_pdf(); });
    d->open();
}

// Clears the mark and the stored contacts together, so the next command starts with neither.
void LudranoApp::_fine_pdf()
{
    m_pdf_in_corso = false;
    m_pdf_contatti.reset();
}

// Closes the progress window first, so it does not stay up behind the error box.
void LudranoApp::errore_pdf(const QString& testo)
{
    if (_progress_dlg)
        _progress_dlg->chiudi();
    prompts().error(this, QStringLiteral("Errore"), QStringLiteral("Errore durante la generazione del PDF:\n") + testo);
}

void LudranoApp::_esegui_genera_pdf()
{
    // Whatever ends the command here ends the build.
    struct Fine {
        LudranoApp* app;
        // Stays false through each early return and exception below, and the destructor then ends
        // the build. Once the worker has the job it is true, and _poll_pdf calls _fine_pdf
        // instead.
        bool avviato = false;
        ~Fine()
        {
            if (!avviato)
                app->_fine_pdf();
        }
    } fine{this};

    const QList<ColonnaPdf> colonne = colonne_scelte(aspetto);
    if (colonne.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("warn_nessun_campo"));
        return;
    }
    int somma = 0;
    for (const ColonnaPdf& c : colonne)
        somma += c.larghezza;
    // The summed column widths are tested against the chosen page format before a year or a file
    // is asked for.
    if (const auto troppo = testo_troppi_campi(somma, aspetto.formato_pdf)) {
        prompts().warning(this, QStringLiteral("Troppi campi selezionati"), *troppo);
        return;
    }
    // Widths no layout can use (adding up to 0 pt) are refused before any work.
    if (const auto errore = errore_larghezze(colonne)) {
        prompts().warning(this, QStringLiteral("Attenzione"), *errore);
        return;
    }

    const QString base = nome_base_pdf(filepath, adesso().date());
    pdf::ContenutoRegistro c;
    c.stazione = entry_owner->text().trimmed().toUpper();
    c.dettagli = entry_details->text().trimmed();
    // The stored contacts are taken out of the member, which is left empty. With none stored,
    // those in view are used.
    const ContattiDelComando contatti =
        m_pdf_contatti ? *std::exchange(m_pdf_contatti, std::nullopt) : _contatti_in_vista();

    // The year question counts the list as it stands while it is up; what is printed is the
    // list as it is once the file is confirmed, narrowed to the year chosen.
    QString anno;
    {
        // This copy serves the year question alone and goes with the block; the list to print is
        // resolved again after the file is confirmed.
        const std::optional<QsoList> ora = _contatti_alla_conferma(this, contatti, {});
        if (!ora)
            return;
        const QList<QPair<QString, int>> anni = anni_del_log(*ora);
        if (serve_scelta_anno(static_cast<int>(anni.size()), static_cast<int>(ora->size()))) {
            AnnoPdfDialog d(this, static_cast<int>(ora->size()), anni);
            _anno_pdf_dlg = &d;
            // The dialog is the connection's context, so the link ends with it. The captured
            // references hold because both objects outlive exec().
            connect(this, &LudranoApp::log_cambiato, &d, [&d, &contatti] {
                if (const std::optional<QsoList> l = contatti.risolvi())
                    d.segui_lista(static_cast<int>(l->size()), anni_del_log(*l));
            });
            d.exec();
            // Closing without a choice ends the command. A chosen year fills anno; the remaining
            // choice leaves it empty, which below means the whole list.
            if (d.scelta() == AnnoPdfDialog::Scelta::Nessuna)
                return;
            if (d.scelta() == AnnoPdfDialog::Scelta::Anno)
                anno = d.anno();
        }
    }

    QString titolo = T("dv_salva_pdf");
    if (!anno.isEmpty())
        titolo += QStringLiteral(" — ") + anno;
    const QString percorso = prompts().save_file(this, titolo, nome_file_pdf(base, anno), QStringLiteral(".pdf"),
                                                 QStringLiteral("PDF files (*.pdf)"));
    if (percorso.isEmpty())
        return;
    std::optional<ScritturaConfermata> conferma = _conferma_scrittura(this, percorso, {Scrittura::AltroFile});
    if (!conferma)
        return;
    const std::optional<QsoList> lista = _contatti_alla_conferma(this, contatti, conferma);
    if (!lista)
        return;
    c.contatti = anno.isEmpty() ? *lista : qso_dell_anno(*lista, anno);
    // The cover's filter note compares the list with the log as it is now.
    c.dimensione_log = static_cast<int>(qsos_caricati.size());
    // Computed from the list already narrowed to the year, so it must follow that assignment.
    c.statistiche = calcola_statistiche(c.contatti);

    ProgressoPdfDialog* dlg = _crea_progress_dialog(T("pdf_generazione"));
    _aggiorna_progress(dlg, 0.05, T("pdf_step_copertina"));

    c.colonne = colonne;
    if (!filepath.isEmpty())
        c.sorgente = QFileInfo(filepath).fileName();
    c.colori = pdf::ColoriRegistro::da(aspetto.colori_pdf);
    c.font_size = aspetto.font_size_pdf;
    c.titolo_custom = aspetto.titolo_pdf_custom;
    c.dxcc_page = aspetto.dxcc_page;
    c.formato = aspetto.formato_pdf;

    pdf::Documento documento;
    try {
        documento = pdf::componi_registro(c, [this, dlg](double v, const QString& t) { _aggiorna_progress(dlg, v, t); });
        _aggiorna_progress(dlg, 0.80, T("pdf_step_salvataggio"));
    } catch (const std::exception& e) {
        // The confirmed write is closed as failed before the error box, because no worker will do
        // it later.
        _scrittura_conclusa(*conferma, false);
        errore_pdf(QString::fromUtf8(e.what()));
        return;
    }
    // The estimated page count is kept for the progress bar, as the real total is not known while
    // pages are being written.
    m_pdf_stima = stima_pagine(static_cast<int>(c.contatti.size()));
    // The document is moved into the job, so it must not be used here again. The colour goes as
    // text: red 26, green 58, blue 107 gives "#1A3A6B".
    m_lavoro_pdf = std::make_unique<pdf::LavoroPdf>(
        std::move(documento), QFileInfo(percorso).absoluteFilePath(),
        pdf::LavoroPdf::Pagine{c.stazione, c.dettagli, c.colori.primario.name(QColor::HexRgb).toUpper()});
    // From here the build is a write under way: closing waits for it and its outcome.
    m_pdf_conferma = std::move(conferma);
    m_pdf_annuncio = std::make_unique<ScritturaAnnunciata>(this);
    fine.avviato = true;
    // A single shot that _poll_pdf arms again while the job runs, so two polls are not queued for
    // one build.
    QTimer::singleShot(pdf_poll_ms, this, [this] { _poll_pdf(); });
}

void LudranoApp::_poll_pdf()
{
    // A tick with no job left has nothing to do and arms no further one.
    if (!m_lavoro_pdf)
        return;
    if (!m_lavoro_pdf->fatto()) {
        // Polled to its end whatever its window does: the outcome is told, and closing waits for it.
        if (_progress_dlg) {
            const int p = m_lavoro_pdf->pagine();
            _aggiorna_progress(_progress_dlg, avanzamento_scrittura(p, m_pdf_stima),
                               T("pdf_step_salvataggio") + QStringLiteral(" (pag. %1…)").arg(p));
        }
        QTimer::singleShot(pdf_poll_ms, this, [this] { _poll_pdf(); });
        return;
    }
    // Job, mark and confirmation move into locals first. The boxes below run their own event loop,
    // and a new build started meanwhile can fill the members without disturbing this outcome.
    const std::unique_ptr<pdf::LavoroPdf> lavoro = std::move(m_lavoro_pdf);
    // The mark goes once the outcome below was told (the question answered).
    const std::unique_ptr<ScritturaAnnunciata> annuncio = std::move(m_pdf_annuncio);
    const std::optional<ScritturaConfermata> conferma = std::exchange(m_pdf_conferma, std::nullopt);
    // The worker is waited for before its outcome is read.
    lavoro->attendi();
    _fine_pdf();
    // A cancelled job counts as not written, just like one with an error.
    if (conferma)
        _scrittura_conclusa(*conferma, !lavoro->annullato() && lavoro->errore().isEmpty());
    if (lavoro->annullato()) {
        // The operator's own Cancel: no file, nothing to say.
        if (_progress_dlg)
            _progress_dlg->chiudi();
        return;
    }
    if (!lavoro->errore().isEmpty()) {
        errore_pdf(lavoro->errore());
        return;
    }
    _aggiorna_progress(_progress_dlg, 1.0, T("pdf_completato"));
    // The closing timer runs while the question below is open. It holds its own copy of the
    // pointer, so it closes this build's window and not a newer one.
    QTimer::singleShot(pdf_chiusura_ms, this, [dlg = _progress_dlg] {
        if (dlg)
            dlg->chiudi();
    });
    if (prompts().ask_yes_no(this, QStringLiteral("Successo"), QStringLiteral("PDF generato!\n\nVuoi aprirlo?"))) {
        const QFileInfo file(lavoro->percorso());
        // The file may have been moved or deleted while the question was up.
        if (file.exists())
            platform::apri_file(file.absoluteFilePath());
    }
}

ProgressoPdfDialog* LudranoApp::_crea_progress_dialog(const QString& titolo)
{
    // One progress window at a time: an earlier one is closed before the pointer moves to the new
    // one.
    if (_progress_dlg)
        _progress_dlg->chiudi();
    // Its Cancel reaches the build once it is on its worker.
    auto* d = new ProgressoPdfDialog(this, titolo, [this] {
        if (m_lavoro_pdf)
            m_lavoro_pdf->annulla();
    });
    d->setAttribute(Qt::WA_DeleteOnClose);
    _progress_dlg = d;
    _progress_lbl = d->_progress_lbl;
    _progress_bar = d->_progress_bar;
    _progress_pct = d->_progress_pct;
    d->show();
    // show() leaves the painting to the event loop, but the caller goes on to compose on this
    // thread. repaint() draws the window at once.
    d->repaint();
    return d;
}

void LudranoApp::_aggiorna_progress(ProgressoPdfDialog* dlg, double valore, const QString& testo)
{
    // Updates meant for a closed or replaced window are dropped, so a build can go on reporting
    // after its window has gone.
    if (dlg && dlg == _progress_dlg)
        dlg->aggiorna(valore, testo);
}

void LudranoApp::apri_opzioni_registro_pdf()
{
    OpzioniRegistroPDFDialog d(this, aspetto);
    d.exec();
    // Without a result the settings stay as they were.
    if (d.risultato)
        aspetto.applica(*d.risultato);
}

void LudranoApp::_apri_dialog_colonne()
{
    auto* d = new ColonnePdfDialog(this, aspetto.checkboxes);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

void LudranoApp::_apri_dialog_formato()
{
    auto* d = new FormatoPdfDialog(this, aspetto.formato_pdf);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The window is not waited for, so the format is stored when the signal arrives, after this
    // method has returned.
    connect(d, &FormatoPdfDialog::formato_cambiato, this, [this](const QString& f) { aspetto.formato_pdf = f; });
    d->open();
}

} // namespace ludrano
