// The HTML export: the active list (or the export queue) as one self-contained web page.

#include "gui/main_window.h"

#include "config.h"
#include "core/file_atomico.h"
#include "core/pagina_html.h"
#include "gui/prompts.h"
#include "platform/opener.h"

#include <QFileInfo>
#include <QLineEdit>

#include <exception>

namespace ludrano {

// Exports the chosen contacts as a web page and opens it. The contacts of the command are settled
// first, then come the file name, the confirmation and a second look at the contacts, whose result
// is what gets written. Backing out at any of these steps ends the export before the page is
// built. Building and writing both run inside _scrivi_confermata, and an exception from there
// shows an error and leaves the page unopened.
void LudranoApp::esporta_html(std::optional<QsoList> scelti)
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("warn_nessun_file"));
        return;
    }
    const ContattiDelComando contatti = _contatti_del_comando(std::move(scelti));
    QString stazione = entry_owner->text().trimmed().toUpper();
    if (stazione.isEmpty())
        stazione = QStringLiteral("LOG");

    // Only the last extension is dropped: field.day.adi proposes field.day_log.html, and a log
    // without a file proposes log.html.
    const QString nome = filepath.isEmpty() ? QStringLiteral("log.html")
                                            : QFileInfo(filepath).completeBaseName() + QStringLiteral("_log.html");
    const QString path = prompts().save_file(this, T("dv_esporta_html"), nome, QStringLiteral(".html"),
                                             QStringLiteral("HTML files (*.html);;All files (*.*)"));
    if (path.isEmpty())
        return;
    const auto conferma = _conferma_scrittura(this, path, {Scrittura::AltroFile});
    if (!conferma)
        return;
    const std::optional<QsoList> lista = _contatti_alla_conferma(this, contatti, conferma);
    if (!lista)
        return;
    // One list feeds the rows, the count and the band and mode choices, so the figures in the page
    // and in the closing message match its rows.
    const QsoList& qsos = *lista;

    try {
        // The page of 100,000 contacts takes a while to build: it is built under the write's busy
        // cursor and status text, from the confirmation on.
        _scrivi_confermata(*conferma, [&] {
            if (passo_pagina_html)
                passo_pagina_html();
            const QString pagina = html::_build_html(stazione, static_cast<int>(qsos.size()), html::dati_righe(qsos),
                                                     html::opzioni_scelta(qsos, u"band"),
                                                     html::opzioni_scelta(qsos, u"mode"), &aspetto.colori_html);
            scrivi_file_atomico(path, pagina.toUtf8());
        });
    } catch (const std::exception& e) {
        prompts().error(this, T("errore"), QStringLiteral("Errore:\n") + QString::fromUtf8(e.what()));
        return;
    }
    const QString nome_file = QFileInfo(path).fileName();
    prompts().info(this, T("successo"),
                   QStringLiteral("HTML esportato:\n%1\n%2 QSO").arg(nome_file, QString::number(qsos.size())));
    platform::apri_file(QFileInfo(path).absoluteFilePath());
}

} // namespace ludrano
