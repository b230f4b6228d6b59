// File imports: smart ADIF and Cabrillo, with the ending every import shares.

#include "gui/main_window.h"

#include "config.h"
#include "core/importazione.h"
#include "gui/dialogs/import_file.h"
#include "gui/dialogs/import_preview.h"
#include "gui/lavoro_in_corso.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include <QFileInfo>
#include <QLabel>

namespace ludrano {

void LudranoApp::_fine_import()
{
    importazione::ordina_import(qsos_caricati);
    _senza_filtro();
    _aggiorna_tree();
}

void LudranoApp::_sostituisci_log(QsoList nuovo, importazione::Modo modo)
{
    qsos_caricati = std::move(nuovo);
    if (modo == importazione::Modo::Sostituisci) {
        // The log has no file of its own any more, and an undo must not bring back the
        // records of the log it replaced.
        filepath.clear();
        _coda_export.clear();
        _undo_stack.clear();
        _ultima_riga_toggle.reset();
        // Nor does the file line name a file: the count of another log's file would be wrong.
        mostra_stato(T("nessun_file"), "grey");
        emit log_sostituito();
    }
}

void LudranoApp::importa_adif_intelligente()
{
    const auto f = importazione::chiedi_file_adif(this, lbl_status);
    if (!f)
        return;
    auto* dlg = new AnteprimaImportDialog(importazione::calcola_anteprima(f->records, f->inizio),
                                          QFileInfo(f->path).fileName(), qsos_caricati.size(), this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    const QsoList letti = f->records;
    connect(dlg, &AnteprimaImportDialog::importa, this, [this, letti](importazione::Opzioni o) {
        if (o.modo == importazione::Modo::Sostituisci && !_conferma_apertura())
            return;
        // The log as it is now: records may have arrived while the preview was open.
        LavoroInCorso lavoro;
        const importazione::Esito e = importazione::applica_import(qsos_caricati, letti, o);
        _sostituisci_log(e.log, o.modo);
        if (e.cambiato)
            _log_modificato = true;
        _fine_import();
        lavoro.fine();
        importazione::avvisa_completato(this, e);
    });
    dlg->open();
}

void LudranoApp::importa_cbr()
{
    const auto f = importazione::chiedi_file_cabrillo(this, lbl_status);
    if (!f)
        return;
    const auto modo = importazione::chiedi_modo_cabrillo(this, f->records.size(), qsos_caricati.size());
    if (!modo || (*modo == importazione::Modo::Sostituisci && !_conferma_apertura()))
        return;
    LavoroInCorso lavoro;
    const importazione::Esito e = importazione::applica_import(qsos_caricati, f->records, {*modo, false});
    _sostituisci_log(e.log, *modo);
    _log_modificato = true;
    mostra_stato_log([nome = QFileInfo(f->path).fileName()](qsizetype n) { return importazione::testo_status_cbr(nome, n); },
                     importazione::COLORE_STATUS_CBR);
    _fine_import();
    lavoro.fine();
    importazione::avvisa_importato_cabrillo(this, f->records.size(), qsos_caricati.size());
}

} // namespace ludrano
