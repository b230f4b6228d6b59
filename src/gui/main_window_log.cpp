// The log file road: Open ADIF and Save ADIF.

#include "gui/main_window.h"

#include "config.h"
#include "core/adif.h"
#include "core/orologio.h"
#include "gui/lavoro_in_corso.h"
#include "gui/prompts.h"
#include "gui/widgets/cartella_output.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace ludrano {

namespace {

// A log read from `path` becomes the log, with a fresh view; the queue and the undo steps
// belonged to the previous log.
void mostra_log_letto(LudranoApp& app, const QString& path, QsoList letti)
{
    app.filepath = path;
    app.qsos_caricati = std::move(letti);
    app.qsos_filtrati = app.qsos_caricati;
    app._coda_export.clear();
    app._undo_stack.clear();
    app._ultima_riga_toggle.reset();
    app.mostra_stato(T("caricato_status", {{"nome", QFileInfo(path).fileName()},
                                           {"count", static_cast<qlonglong>(app.qsos_caricati.size())}}),
                     "#3182CE");
    app.mostra_filtro(T("nessun_filtro"), "grey");
    app._aggiungi_storico(path);
    app._aggiorna_tree();
    emit app.log_sostituito();
}

} // namespace

void LudranoApp::sfoglia_file()
{
    const QString path = prompts().open_file(this, T("dv_sel_log_adif"),
                                              QStringLiteral("ADIF files (*.adi *.adif);;All files (*.*)"));
    if (path.isEmpty())
        return;
    _carica_adif_da_path(path);
}

bool LudranoApp::_conferma_apertura()
{
    return _conferma_modifiche_non_salvate("apri_altro_titolo", "apri_altro_msg");
}

void LudranoApp::_carica_adif_da_path(const QString& path)
{
    if (!_conferma_apertura())
        return;
    LavoroInCorso lavoro(lbl_status, T("lettura_in_corso", {{"nome", QFileInfo(path).fileName()}}));
    QsoList letti;
    try {
        letti = adif::apri_log(path);
    } catch (const std::exception& e) {
        // Nothing changed: the log, the view, the flag and filepath stay as they were.
        lavoro.fine();
        prompts().error(this, QStringLiteral("Errore"), T("errore_caricamento") + QString::fromUtf8(e.what()));
        return;
    }
    try {
        _log_modificato = false;
        mostra_log_letto(*this, path, std::move(letti));
        _salva_ultimo_log_path(path);
        lavoro.fine();
        if (var_controllo_post_apertura)
            _controlla_campi_post_apertura();
    } catch (const std::exception& e) {
        lavoro.fine();
        prompts().error(this, QStringLiteral("Errore"), T("errore_caricamento") + QString::fromUtf8(e.what()));
    }
}

void LudranoApp::carica_da_storico(const QString& path)
{
    // The unsaved-changes question comes first, as before an open.
    if (!_conferma_apertura())
        return;
    LavoroInCorso lavoro(lbl_status, T("lettura_in_corso", {{"nome", QFileInfo(path).fileName()}}));
    QsoList letti;
    try {
        letti = adif::leggi_adif_sicuro(adif::fix_adif(adif::leggi_file_utf8(path)));
    } catch (const std::exception& e) {
        // The log, the view, the flag and filepath stay as they were.
        lavoro.fine();
        prompts().error(this, QStringLiteral("Errore"), T("impossibile_aprire") + QString::fromUtf8(e.what()));
        return;
    }
    ordina_per_data_ora(letti);
    // The log on screen is now its file's, as after Open; the profile's last log is not touched.
    _log_modificato = false;
    mostra_log_letto(*this, path, std::move(letti));
}

std::optional<QString> LudranoApp::_chiedi_cartella_output(const QString& nome_file)
{
    return chiedi_cartella_output(this, nome_file, filepath);
}

namespace {

// The name Save proposes. A log read from a copy that Save wrote (a name ending in "_QSL",
// or a file in the dedicated folder) goes back to that same file; any other log gets a
// copy beside it, so its own file is never written unless the operator picks it in the
// save dialog.
QString nome_salvataggio(const QString& filepath)
{
    if (filepath.isEmpty())
        return QStringLiteral("ADIF_VEK_%1.adif").arg(adesso().date().toString(u"yyyyMMdd"));
    const QFileInfo f(filepath);
    if (f.completeBaseName().endsWith(QStringLiteral("_QSL"), Qt::CaseInsensitive)
        || f.absoluteDir().dirName() == u"ADIF_Output")
        return f.fileName();
    return f.completeBaseName() + QStringLiteral("_QSL.adif");
}

bool stesso_file(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

void LudranoApp::salva_adif()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("qsl_no_adif"));
        return;
    }
    // A copy of the pointers: the list written is the one confirmed, whatever a
    // dialog below lets happen to the view.
    const QsoList da_salvare = _qsos_attivi();
    if (da_salvare.size() != qsos_caricati.size()) {
        const QString domanda =
            QStringLiteral("È attivo un filtro: verranno salvati solo %1 QSO su %2 totali.\n\n"
                           "Vuoi procedere e salvare solo i QSO filtrati?\n\n"
                           "(Per salvare l'intero log, premi 'No' e rimuovi prima il filtro con il "
                           "pulsante '✕ Reset filtro')")
                .arg(da_salvare.size())
                .arg(qsos_caricati.size());
        if (!prompts().ask_yes_no(this, QStringLiteral("Filtro attivo"), domanda))
            return;
    }
    const bool intero = da_salvare.size() == qsos_caricati.size();

    const QString nome = nome_salvataggio(filepath);
    const auto cartella = _chiedi_cartella_output(nome);
    if (!cartella)
        return;
    QString path = *cartella;
    QString proposto = nome;
    // The folder buttons choose a folder, not a file: a file of that name already there is
    // replaced only after a question, unless it is this log's own file (the one it was read
    // from, or the one this log was last saved to whole) and the save holds every record.
    if (!path.isEmpty() && QFileInfo::exists(path)
        && !(intero && (stesso_file(path, filepath) || stesso_file(path, m_salvato_in)))) {
        const QFileInfo f(path);
        const auto risposta = prompts().ask_yes_no_cancel(
            this, T("salva_esiste_titolo"),
            T("salva_esiste_msg", {{"f", f.fileName()}, {"path", QDir::toNativeSeparators(f.absolutePath())}}));
        if (!risposta)
            return;
        if (!*risposta) {
            proposto = f.absoluteFilePath(); // the save dialog opens in that folder
            path.clear();
        }
    }
    if (path.isEmpty()) {
        path = prompts().save_file(this, T("dv_salva_adif_agg"), proposto, QStringLiteral(".adif"),
                                   QStringLiteral("ADIF files (*.adif);;All files (*.*)"));
        if (path.isEmpty())
            return;
    }

    try {
        adif::scrivi_adif(path, da_salvare);
    } catch (const std::exception& e) {
        prompts().error(this, T("errore"), T("salva_adif_err") + QString::fromUtf8(e.what()));
        return;
    }
    // Only a file that holds every record of the log makes the log saved; it is then the
    // log the profile reopens next time, so the next start shows this work.
    if (intero) {
        _log_modificato = false;
        m_salvato_in = QFileInfo(path).absoluteFilePath();
        _salva_ultimo_log_path(m_salvato_in);
    }
    prompts().info(this, T("successo"), T("salva_adif_ok", {{"f", QFileInfo(path).fileName()}}));
}

} // namespace ludrano
