// The CSV and Excel exports of the active list or of the export queue: the checks, the file
// choice and the outcome box; the files themselves are written by core/export_tabellari.

#include "gui/main_window.h"

#include "config.h"
#include "core/export_tabellari.h"
#include "core/generazione_pdf.h"
#include "core/orologio.h"
#include "gui/prompts.h"

#include <QFileInfo>

#include <exception>
#include <optional>

namespace ludrano {

namespace {

// What the dialogs settled before writing. The confirmation has to be concluded by whoever
// receives it, through _scrivi_confermata or, when the contacts are gone, _contatti_alla_conferma.
struct Destinazione {
    QList<ColonnaPdf> colonne;
    QString path;
    LudranoApp::ScritturaConfermata conferma;
};

// The steps both exports share before writing: a loaded log, at least one column, a path
// chosen in the save dialog. Nothing when the export stops there.
std::optional<Destinazione> scegli_destinazione(LudranoApp& app, const QString& titolo, const QString& estensione,
                                                const QString& filtro)
{
    // Tests the whole log, not the contacts to export, so an empty log stops the export even when
    // a list was passed in.
    if (app.qsos_caricati.isEmpty()) {
        prompts().warning(&app, QStringLiteral("Attenzione"), T("warn_carica_prima"));
        return std::nullopt;
    }
    Destinazione d;
    // Read before the save dialog, so the file gets the columns chosen at that moment.
    d.colonne = colonne_scelte(app.aspetto);
    if (d.colonne.isEmpty()) {
        prompts().warning(&app, QStringLiteral("Attenzione"), QStringLiteral("Seleziona almeno un campo."));
        return std::nullopt;
    }
    // A base name of "log2" would be proposed as "log2_log.csv" or "log2_log.xlsx".
    const QString nome = nome_base_pdf(app.filepath, adesso().toLocalTime().date()) + QStringLiteral("_log") + estensione;
    d.path = prompts().save_file(&app, titolo, nome, estensione, filtro);
    if (d.path.isEmpty())
        return std::nullopt;
    // The confirmation comes after the path because it concerns that file; no value means the
    // export stops with nothing written.
    auto conferma = app._conferma_scrittura(&app, d.path, {LudranoApp::Scrittura::AltroFile});
    if (!conferma)
        return std::nullopt;
    d.conferma = std::move(*conferma);
    return d;
}

} // namespace

void LudranoApp::esporta_csv(std::optional<QsoList> scelti)
{
    // The rule for the contacts is fixed before any dialog opens, so the export follows the view
    // the operator had when giving the command.
    const ContattiDelComando contatti = _contatti_del_comando(std::move(scelti));
    const auto d = scegli_destinazione(*this, T("dv_salva_csv"), QStringLiteral(".csv"),
                                       QStringLiteral("CSV files (*.csv)"));
    if (!d)
        return;
    // Resolved only now, since the log may have changed while the dialogs were open. On failure
    // the message has already been shown.
    const std::optional<QsoList> qsos = _contatti_alla_conferma(this, contatti, d->conferma);
    if (!qsos)
        return;
    try {
        // The writer runs inside the confirmed write, and an exception from it leads to the error
        // box and skips the success one.
        _scrivi_confermata(d->conferma, [&] { scrivi_csv(d->path, d->colonne, *qsos); });
    } catch (const std::exception& e) {
        prompts().error(this, QStringLiteral("Errore"),
                        QStringLiteral("Errore durante l'esportazione CSV:\n") + QString::fromUtf8(e.what()));
        return;
    }
    prompts().info(this, QStringLiteral("Successo"),
                   QStringLiteral("CSV esportato:\n") + QFileInfo(d->path).fileName() + QStringLiteral("\n(")
                       + QString::number(qsos->size()) + QStringLiteral(" righe)"));
}

// Same order as the CSV export: contacts rule, destination, resolved list, write. Only the writer
// differs, which also takes the PDF colours.
void LudranoApp::esporta_excel(std::optional<QsoList> scelti)
{
    const ContattiDelComando contatti = _contatti_del_comando(std::move(scelti));
    const auto d = scegli_destinazione(*this, T("dv_salva_excel"), QStringLiteral(".xlsx"),
                                       QStringLiteral("Excel files (*.xlsx)"));
    if (!d)
        return;
    const std::optional<QsoList> qsos = _contatti_alla_conferma(this, contatti, d->conferma);
    if (!qsos)
        return;
    try {
        _scrivi_confermata(d->conferma, [&] { scrivi_excel(d->path, d->colonne, *qsos, aspetto.colori_pdf); });
    } catch (const std::exception& e) {
        prompts().error(this, QStringLiteral("Errore"),
                        QStringLiteral("Errore durante l'esportazione Excel:\n") + QString::fromUtf8(e.what()));
        return;
    }
    // The number and names of the sheets are fixed text here, so a change in what scrivi_excel
    // produces must be repeated in this message.
    prompts().info(this, QStringLiteral("Successo"),
                   QStringLiteral("Excel esportato!\n") + QFileInfo(d->path).fileName()
                       + QStringLiteral("\n3 fogli: Log QSO, Statistiche, DXCC Lavorati"));
}

} // namespace ludrano
