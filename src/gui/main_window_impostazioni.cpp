// The settings file, the recent-files history, the open options and the report
// appearance dialogs.

#include "gui/main_window.h"

#include "config.h"
#include "core/impostazioni.h"
#include "gui/dialogs/colori_dialog.h"
#include "gui/dialogs/storico_dialog.h"
#include "gui/prompts.h"
#include "gui/tema.h"

#include <QFileInfo>
#include <QLineEdit>

namespace ludrano {

// Moves settings between the window's fields and their files: the check after opening, the
// operator profile, the recent-files history and the report colours. Reading and writing are left
// to the impostazioni functions, while these methods pass the values in and out and show the
// messages. aspetto is shared state: the colour dialogs change it in memory, and salva_profilo
// hands it on to be written.
void LudranoApp::_carica_impostazioni_apertura()
{
    var_controllo_post_apertura = impostazioni::leggi_controllo_post_apertura(impostazioni_apertura_path);
}

void LudranoApp::_salva_impostazioni_apertura()
{
    impostazioni::scrivi_controllo_post_apertura(impostazioni_apertura_path, var_controllo_post_apertura);
}

void LudranoApp::carica_profilo()
{
    const impostazioni::ValoriProfilo v = impostazioni::leggi_profilo(profilo_path, aspetto);
    // Call sign and operator notes are taken from here only while the profiles file does not
    // exist; theme and language are taken either way. An empty value leaves its field as it is.
    if (!QFileInfo::exists(profili_path)) {
        if (!v.callsign.isEmpty())
            entry_owner->setText(v.callsign);
        if (!v.note_op.isEmpty())
            entry_details->setText(v.note_op);
    }
    if (!v.tema.isEmpty()) {
        var_tema = v.tema;
        applica_tema(v.tema);
        // Comes after applica_tema, since tema_scuro has to answer for the new theme when the
        // registered sheets are made again.
        m_stili.applica(tema_scuro());
    }
    if (!v.lingua.isEmpty()) {
        // The same steps as a switch, relabelling included.
        var_lingua = v.lingua;
        imposta_lingua(v.lingua);
        _aggiorna_lingua();
    }
}

void LudranoApp::salva_profilo()
{
    const impostazioni::ValoriProfilo v{entry_owner->text(), var_lingua, entry_details->text(), var_tema,
                                        isMaximized() ? QStringLiteral("zoomed") : QStringLiteral("normal")};
    try {
        impostazioni::scrivi_profilo(profilo_path, v, aspetto);
        prompts().info(this, QStringLiteral("Profilo"), T("ok_profilo_new"));
    } catch (const std::exception& e) {
        prompts().error(this, QStringLiteral("Errore"), T("err_profilo") + QString::fromUtf8(e.what()));
    }
}

void LudranoApp::_aggiungi_storico(const QString& path)
{
    storico_files = impostazioni::aggiungi_storico(storico_path, storico_files, path);
}

void LudranoApp::apri_storico()
{
    storico_files = impostazioni::storico_da_file(storico_path, storico_files);
    // The dialog gets this reduced list, while storico_files keeps the full history.
    const QStringList l = impostazioni::esistenti(storico_files);
    if (l.isEmpty()) {
        prompts().info(this, T("storico"), T("ok_nessun_rec"));
        return;
    }
    StoricoDialog d(this, l);
    if (d.exec() == QDialog::Accepted && d.scelta())
        carica_da_storico(*d.scelta());
}

void LudranoApp::apri_colori()
{
    ColoriDialog d(this, aspetto.colori_pdf);
    d.exec();
    // Without a result the colours stay as they were, whatever exec returned.
    if (d.risultato)
        aspetto.colori_pdf = *d.risultato;
}

void LudranoApp::apri_colori_html()
{
    ColoriHtmlDialog d(this, aspetto.colori_html);
    d.exec();
    if (d.risultato)
        aspetto.colori_html = *d.risultato;
}

} // namespace ludrano
