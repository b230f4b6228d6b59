// Imports from the logbook databases of other loggers (Log4OM, HRD), with message boxes only.

#include "gui/main_window.h"

#include "config.h"
#include "core/import_database.h"
#include "core/importazione.h"
#include "gui/lavoro_in_corso.h"
#include "gui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <exception>
#include <optional>

namespace ludrano {

namespace {

// What tells one database import from the other in the window.
struct ImportDatabase {
    database::Sorgente sorgente;
    const char* sel;      // the open dialog's title
    const char* filtri;   // its file types
    const char* db_err;   // the engine-error message
    const char* titolo;   // the add-or-replace question
    const char* scelta;
    const char* ok;       // the closing information
};

constexpr ImportDatabase LOG4OM{database::Sorgente::Log4om,
                                "imp_l4o_sel",
                                "Log4OM SQLite (*.sqlite *.db *.sqlite3);;Tutti i file (*.*)",
                                "imp_l4o_db_err",
                                "imp_l4o_titolo",
                                "imp_l4o_scelta",
                                "imp_l4o_ok"};

constexpr ImportDatabase HRD{database::Sorgente::Hrd,
                             "imp_hrd_sel",
                             "HRD Logbook (*.hrdsql *.hrd *.db *.sqlite *.db3 *.sqlite3);;"
                             "HRD SQLite (.hrdsql) (*.hrdsql);;Tutti i file (*.*)",
                             "imp_hrd_db_err",
                             "imp_hrd_titolo",
                             "imp_hrd_scelta",
                             "imp_hrd_ok"};

// Reads the database under the busy cursor and a status text; the box to show instead when it
// cannot be read, with the cursor back.
std::optional<database::Lettura> leggi(LudranoApp& app, const ImportDatabase& imp, const QString& path)
{
    std::optional<std::pair<QString, QString>> errore;
    {
        LavoroInCorso lavoro(app.lbl_status, T("lettura_in_corso", {{"nome", QFileInfo(path).fileName()}}));
        try {
            return database::leggi_database(imp.sorgente, path, LudranoApp::passo_import_database);
        } catch (const database::ErroreFileDatabase& e) {
            errore = {T("imp_errore_lettura"), T("imp_db_file_err", {{"path", e.file}, {"ex", e.motivo}})};
        } catch (const database::ErroreCopiaPrivata& e) {
            errore = {T("imp_errore_lettura"),
                      T("imp_db_copia_err",
                        {{"path", path}, {"f", QDir::toNativeSeparators(e.cartella)}, {"err", e.motivo}})};
        } catch (const database::TransazioneAperta& e) {
            errore = {T("imp_db_errore"), T(e.interrotta ? "imp_db_interrotto" : "imp_db_in_uso", {{"path", e.file}})};
        } catch (const database::ErroreDatabase&) {
            errore = {T("imp_db_errore"), T(imp.db_err)};
        } catch (const std::exception& e) {
            errore = {T("imp_errore"), T("imp_err_durante", {{"ex", QString::fromUtf8(e.what())}})};
        }
    }
    prompts().error(&app, errore->first, errore->second);
    return std::nullopt;
}

// The whole import: file, reading, add or replace, the common ending and the closing box.
// `sostituisci` makes a list the log in the mode chosen (the window's own rule for a
// replaced log). Nothing in the window changes before the operator has chosen how to import.
template <class Sostituisci>
void importa_database(LudranoApp& app, const ImportDatabase& imp, Sostituisci sostituisci)
{
    const QString path = prompts().open_file(&app, T(imp.sel), QString::fromUtf8(imp.filtri));
    if (path.isEmpty())
        return;
    std::optional<database::Lettura> lettura = leggi(app, imp, path);
    if (!lettura)
        return;
    database::Lettura& letti = *lettura;
    if (letti.avviso) {
        if (letti.avviso->errore)
            prompts().error(&app, letti.avviso->titolo, letti.avviso->testo);
        else
            prompts().warning(&app, letti.avviso->titolo, letti.avviso->testo);
        return;
    }
    const auto n = static_cast<qlonglong>(letti.records.size());
    importazione::Modo modo = importazione::Modo::Sostituisci;
    if (!app.qsos_caricati.isEmpty()) {
        const std::optional<bool> si = prompts().ask_yes_no_cancel(
            &app, T(imp.titolo),
            T(imp.scelta, {{"n", n}, {"tot", static_cast<qlonglong>(app.qsos_caricati.size())}}));
        if (!si)
            return;
        modo = *si ? importazione::Modo::Aggiungi : importazione::Modo::Sostituisci;
        if (modo == importazione::Modo::Sostituisci && !app._conferma_apertura())
            return;
    }
    LavoroInCorso lavoro;
    importazione::Esito e = importazione::applica_import(app.qsos_caricati, letti.records, {modo, false});
    sostituisci(std::move(e.log), modo);
    app._log_modificato = true;
    app._fine_import();
    lavoro.fine();
    prompts().info(&app, T("imp_completato"),
                   T(imp.ok, {{"n", n}, {"tot", static_cast<qlonglong>(app.qsos_caricati.size())}}));
}

} // namespace

void LudranoApp::importa_log4om()
{
    importa_database(*this, LOG4OM,
                     [this](QsoList log, importazione::Modo m) { _sostituisci_log(std::move(log), m); });
}

void LudranoApp::importa_hrd()
{
    importa_database(*this, HRD,
                     [this](QsoList log, importazione::Modo m) { _sostituisci_log(std::move(log), m); });
}

} // namespace ludrano
