// The log file road: Open ADIF and Save ADIF.

#include "gui/main_window.h"

#include "config.h"
#include "core/adif.h"
#include "core/avvio_profilo.h"
#include "core/duplicati.h"
#include "core/orologio.h"
#include "core/profili_file.h"
#include "gui/lavoro_in_corso.h"
#include "gui/prompts.h"
#include "gui/scrittura_lavoratore.h"
#include "gui/widgets/cartella_output.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace ludrano {

namespace {

// A log read from `path` becomes the log, with a fresh view; the queue and the undo steps
// belonged to the previous log.
void mostra_log_letto(LudranoApp& app, const QString& path, QsoList letti)
{
    app.filepath = path;
    app.qsos_caricati = std::move(letti);
    app._coda_export.clear();
    app._undo_stack.clear();
    app._ultima_riga_toggle.reset();
    app.mostra_stato_log([nome = QFileInfo(path).fileName()](qsizetype n) {
        return T("caricato_status", {{"nome", nome}, {"count", static_cast<qlonglong>(n)}});
    }, "#3182CE");
    app._senza_filtro();
    app._aggiungi_storico(path);
    app._aggiorna_tree();
    emit app.log_sostituito();
}

// The records read from a log file, or a refusal when it holds none (an empty file, a header
// alone): an open never swaps the log on screen for nothing.
QsoList almeno_un_record(QsoList letti)
{
    if (letti.isEmpty())
        throw std::runtime_error(T("file_senza_qso").toStdString());
    return letti;
}

// A log file that could not be read, said with the file it was.
void lettura_fallita(QWidget* sopra, const char* chiave, const QString& path, const std::exception& e)
{
    prompts().error(sopra, QStringLiteral("Errore"),
                    T(chiave) + QDir::toNativeSeparators(path) + u'\n' + QString::fromUtf8(e.what()));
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
        letti = almeno_un_record(adif::apri_log(path));
    } catch (const std::exception& e) {
        // Nothing changed: the log, the view, the flag and filepath stay as they were.
        lavoro.fine();
        lettura_fallita(this, "errore_caricamento", path, e);
        return;
    }
    try {
        _log_modificato = false;
        mostra_log_letto(*this, path, std::move(letti));
        const std::optional<QString> avviso = _salva_ultimo_log_path(path);
        lavoro.fine();
        if (avviso)
            prompts().warning(this, T("attenzione"), *avviso);
        if (var_controllo_post_apertura)
            _controlla_campi_post_apertura();
    } catch (const std::exception& e) {
        lavoro.fine();
        lettura_fallita(this, "errore_caricamento", path, e);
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
        letti = almeno_un_record(adif::riapri_log(path));
    } catch (const std::exception& e) {
        // The log, the view, the flag and filepath stay as they were.
        lavoro.fine();
        lettura_fallita(this, "impossibile_aprire", path, e);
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

// A folder where the file should go is no file to replace: the write is refused, and said so.
bool una_cartella(QWidget* sopra, const QString& path)
{
    const QFileInfo f(path);
    if (!f.isDir())
        return false;
    prompts().error(sopra, T("salva_e_cartella_titolo"),
                    T("salva_e_cartella", {{"f", f.fileName()}, {"path", QDir::toNativeSeparators(f.absolutePath())}}));
    return true;
}

// How many contacts of the log file at `path` the log `log` lacks. The file is read on a
// worker (it may hold 100,000 contacts) while the window goes on with its timers and
// peers; nothing when the log on screen was replaced meanwhile. A file that is not a log
// counts none.
std::optional<qsizetype> contatti_che_il_log_non_ha(LudranoApp* app, const QString& path, const QsoList& log)
{
    // The keys of 100,000 contacts take a while too: under the same busy cursor.
    std::optional<LavoroInCorso> lavoro(std::in_place, app->lbl_status,
                                        T("lettura_in_corso", {{"nome", QFileInfo(path).fileName()}}));
    auto chiavi = std::make_shared<const QSet<quint64>>(duplicati::chiavi_contatti(log));
    auto esito = std::make_shared<std::atomic<qsizetype>>(0);
    QEventLoop attesa;
    bool sostituito = false;
    const QMetaObject::Connection c =
        QObject::connect(app, &LudranoApp::log_sostituito, &attesa, [&sostituito] { sostituito = true; });
    // The loop waits for the worker's quit, so it outlives the worker's use of it.
    QThreadPool::globalInstance()->start([path, chiavi, esito, fine = &attesa] {
        try {
            esito->store(duplicati::fuori_da(adif::apri_log(path), *chiavi));
        } catch (const std::exception&) {
        }
        QMetaObject::invokeMethod(fine, &QEventLoop::quit, Qt::QueuedConnection);
    });
    attesa.exec(QEventLoop::ExcludeUserInputEvents);
    lavoro.reset();
    QObject::disconnect(c);
    if (sostituito)
        return std::nullopt;
    return esito->load();
}

} // namespace

void LudranoApp::salva_adif(std::optional<QsoList> scelti)
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("qsl_no_adif"));
        return;
    }
    // Taken now, as its questions count it: a part of the log written is the one they
    // counted, whatever a dialog below lets happen to the view.
    const std::optional<QsoList> scelta = _contatti_alla_conferma(this, _contatti_del_comando(std::move(scelti)), {});
    if (!scelta)
        return;
    const QsoList& da_salvare = *scelta;
    const bool parte = !contiene_tutti(da_salvare, qsos_caricati);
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
    salva_lista(da_salvare, parte);
}

void LudranoApp::salva_log_intero()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("qsl_no_adif"));
        return;
    }
    salva_lista(qsos_caricati, false);
}

void LudranoApp::salva_lista(QsoList da_salvare, bool parte)
{
    std::optional<ScritturaConfermata> conferma;
    const auto path = _destinazione_adif(this, nome_salvataggio(filepath), T("dv_salva_adif_agg"),
                                         QStringLiteral("ADIF files (*.adif);;All files (*.*)"),
                                         parte ? std::optional(da_salvare.size()) : std::nullopt, &conferma);
    if (!path)
        return;
    // A write on a worker still under way may be over this very file: it lands first, so
    // that this save is what the file holds afterwards.
    attendi_scritture(this);
    // Part of the log is written only while every record of it is still there.
    if (parte && !_contatti_alla_conferma(this, ContattiDelComando::scelti(_dove_log(), da_salvare), conferma))
        return;
    std::optional<QString> avviso;
    {
        // The log is written here, on this thread: 100,000 contacts take a few tenths of a
        // second, under the busy cursor.
        LavoroInCorso lavoro(lbl_status, T("scrittura_in_corso", {{"nome", QFileInfo(*path).fileName()}}));
        // A save of the whole log writes it as it is now: records may have come or gone while
        // the questions were open.
        if (!parte)
            da_salvare = qsos_caricati;
        try {
            SorveglianzaScrittura passi;
            passi.passo = passo_scrittura;
            adif::scrivi_adif(*path, da_salvare, &passi);
        } catch (const std::exception& e) {
            lavoro.fine();
            if (conferma)
                _scrittura_conclusa(*conferma, false);
            prompts().error(this, T("errore"), T("salva_adif_err") + QString::fromUtf8(e.what()));
            return;
        }
        // Only a file that holds every record of the log makes the log saved; part of it over
        // a file of the log leaves the log in no file.
        if (conferma)
            _scrittura_conclusa(*conferma, true);
        else
            avviso = _log_salvato_in(*path);
    }
    prompts().info(this, T("successo"), T("salva_adif_ok", {{"f", QFileInfo(*path).fileName()}}));
    if (avviso)
        prompts().warning(this, T("attenzione"), *avviso);
}

std::optional<QString> LudranoApp::_destinazione_file(QWidget* sopra, const QString& nome,
                                                      const QString& titolo_dialogo, const QString& estensione,
                                                      const QString& filtri, std::optional<Scrittura> cosa,
                                                      std::optional<ScritturaConfermata>* conferma)
{
    const bool intero = !cosa;
    const auto cartella = chiedi_cartella_output(sopra, nome, filepath);
    if (!cartella)
        return std::nullopt;
    QString path = *cartella;
    QString proposto = nome;
    if (!path.isEmpty() && una_cartella(sopra, path))
        return std::nullopt;
    // The folder buttons choose a folder, not a file: a file of that name already there is
    // replaced only after a question, unless it is this log's own file (the one it was read
    // from, or the one this log was last saved to whole) and the save holds every record. A
    // file of this log or one a profile reopens gets its own question below, for part of the log.
    bool contato = false;
    if (!path.isEmpty() && QFileInfo::exists(path) && (intero || !file_del_log(path))
        && !(intero && (stesso_file(path, filepath) || stesso_file(path, m_salvato_in)))) {
        const QFileInfo f(path);
        const QString dove = QDir::toNativeSeparators(f.absolutePath());
        // Over a file holding contacts the log lacks (a newer save of this log, another
        // evening's work) the question says how many, and Enter keeps them.
        const std::optional<qsizetype> mancanti = contatti_che_il_log_non_ha(this, path, qsos_caricati);
        if (!mancanti)
            return std::nullopt;
        const auto risposta =
            *mancanti > 0
                ? prompts().ask_yes_no_cancel_default_no(
                      sopra, T("salva_esiste_titolo"),
                      T("salva_esiste_mancanti_msg",
                        {{"f", f.fileName()}, {"path", dove}, {"n", static_cast<qlonglong>(*mancanti)}}))
                : prompts().ask_yes_no_cancel(sopra, T("salva_esiste_titolo"),
                                              T("salva_esiste_msg", {{"f", f.fileName()}, {"path", dove}}));
        if (!risposta)
            return std::nullopt;
        if (*risposta) {
            contato = true;
        } else {
            proposto = f.absoluteFilePath(); // the save dialog opens in that folder
            path.clear();
        }
    }
    if (path.isEmpty()) {
        path = prompts().save_file(sopra, titolo_dialogo, proposto, estensione, filtri);
        if (path.isEmpty() || una_cartella(sopra, path))
            return std::nullopt;
        // The dialog asked only whether to replace a file: over one that another log
        // reopens, the whole log says what it holds that the log lacks, as the folder road does.
        if (intero && !_conferma_scrittura(sopra, path, {Scrittura::LogIntero}))
            return std::nullopt;
    }
    if (cosa) {
        auto c = _conferma_scrittura(sopra, path, *cosa, contato);
        if (!c)
            return std::nullopt;
        if (conferma)
            *conferma = std::move(c);
    }
    return path;
}

std::optional<LudranoApp::FileDelLog> LudranoApp::file_del_log(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const FileProfili file = leggi_file_profili(profili_path);
    const std::optional<QString> all_avvio = nome_profilo_predefinito(file.contenuto);
    std::optional<QString> di_un_profilo;
    for (const auto& [chiave, profilo] : file.contenuto.items()) {
        if (!profilo.is_object() || !stesso_file(path, testo_profilo(profilo, "ultimo_log_path")))
            continue;
        const QString nome = QString::fromStdString(chiave);
        if (nome == all_avvio && flag_profilo(profilo, "pref_apri_ultimo_log", false))
            return FileDelLog{T("salva_parte_avvio"), FileDelLog::Avvio};
        if (!di_un_profilo)
            di_un_profilo = nome;
    }
    if (stesso_file(path, filepath) || stesso_file(path, m_salvato_in))
        return FileDelLog{T("salva_parte_proprio"), FileDelLog::Proprio};
    if (di_un_profilo)
        return FileDelLog{T("salva_parte_profilo", {{"prof", *di_un_profilo}}), FileDelLog::AltroProfilo};
    return std::nullopt;
}

// The log as a confirmed write found it: the flag goes back after a failed write only over
// this same log, untouched.
struct LudranoApp::LogAllaDomanda {
    std::vector<const Qso*> record;
    std::vector<std::uint64_t> versioni;
    QString filepath, salvato_in;
    quint64 scritture = 0;
};

std::optional<LudranoApp::ScritturaConfermata> LudranoApp::_conferma_scrittura(QWidget* sopra, const QString& path,
                                                                               Scrittura cosa, bool contato)
{
    if (una_cartella(sopra, path))
        return std::nullopt;
    ScritturaConfermata conferma{path, nullptr};
    // Where the log on screen stands: the file it came from, or the one it was last saved to whole.
    const bool del_log = stesso_file(path, filepath) || stesso_file(path, m_salvato_in);
    // The whole log over its own file is the ordinary save.
    if (cosa.tipo == Scrittura::LogIntero && del_log)
        return conferma;
    const std::optional<FileDelLog> quale = file_del_log(path);
    if (contato && !quale)
        return conferma;
    const bool aggiunta = cosa.tipo == Scrittura::AggiuntaRecord;
    // What that file holds and the log on screen lacks, whatever the program knows of it. Reports
    // added to a file that no log reopens take nothing from it.
    qsizetype mancanti = 0;
    if (!contato && !cosa.sul_proprio_file && QFileInfo(path).isFile() && (quale || !aggiunta)) {
        const std::optional<qsizetype> m = contatti_che_il_log_non_ha(this, path, qsos_caricati);
        if (!m)
            return std::nullopt;
        mancanti = *m;
    }
    if (!quale && mancanti == 0)
        return conferma;
    const QString f = QFileInfo(path).fileName();
    const Valori valori = {
        {"f", f},
        {"testo", quale ? quale->testo : QString()},
        {"m", static_cast<qlonglong>(mancanti)},
        {"n", static_cast<qlonglong>(cosa.n)},
        {"tot", static_cast<qlonglong>(qsos_caricati.size())}};
    static constexpr const char* titoli[] = {"salva_parte_titolo", "salva_estranei_titolo", "salva_estranei_titolo",
                                             "salva_aggiunta_titolo", "salva_esiste_titolo"};
    // The numbers say what the file holds and will hold; only a file where the log on screen
    // stands is said to leave it in memory alone.
    static constexpr const char* del_log_testi[] = {"salva_parte_msg", "salva_estranei_msg",
                                                    "salva_estranei_msg_file", "salva_aggiunta_msg", ""};
    static constexpr const char* altrui_testi[] = {"salva_parte_altrui_msg", "salva_estranei_altrui_msg",
                                                   "salva_estranei_file_altrui_msg", "salva_aggiunta_altrui_msg",
                                                   "salva_intero_altrui_msg"};
    const char* testo = mancanti > 0 ? (!quale ? "salva_file_mancanti_msg"
                                       : aggiunta ? "salva_altro_log_aggiunta_msg"
                                                  : "salva_altro_log_msg")
                        : del_log ? del_log_testi[cosa.tipo]
                                  : altrui_testi[cosa.tipo];
    if (!prompts().ask_yes_no_default_no(sopra, T(mancanti > 0 && !aggiunta ? "salva_esiste_titolo" : titoli[cosa.tipo]),
                                         T(testo, valori)))
        return std::nullopt;
    // A file no log reopens and another profile's last log never held the log on screen, and the
    // whole log leaves it saved.
    if (!quale || quale->tipo == FileDelLog::AltroProfilo || cosa.tipo == Scrittura::LogIntero)
        return conferma;
    // The log on screen is in no file from the moment the operator lets this go: a quit
    // while it is written asks, whatever happens to the write.
    if (!_log_modificato) {
        auto prima = std::make_shared<LogAllaDomanda>();
        prima->record.reserve(std::size_t(qsos_caricati.size()));
        prima->versioni.reserve(std::size_t(qsos_caricati.size()));
        for (const QsoPtr& q : qsos_caricati) {
            prima->record.push_back(q.get());
            prima->versioni.push_back(q ? q->versione() : 0);
        }
        prima->filepath = filepath;
        prima->salvato_in = m_salvato_in;
        prima->scritture = m_scritture_sul_log + 1;
        conferma.flag_messo = std::move(prima);
    }
    ++m_scritture_sul_log;
    _log_modificato = true;
    return conferma;
}

void LudranoApp::_scrittura_conclusa(const ScritturaConfermata& c, bool scritta)
{
    if (scritta) {
        _scritto_non_intero(c.path);
        return;
    }
    const LogAllaDomanda* prima = c.flag_messo.get();
    if (prima && _log_modificato && m_scritture_sul_log == prima->scritture && filepath == prima->filepath
        && m_salvato_in == prima->salvato_in && stessi_record(qsos_caricati, prima->record, prima->versioni))
        _log_modificato = false;
}

void LudranoApp::_scrivi_confermata(const ScritturaConfermata& c, const std::function<void()>& scrivi)
{
    try {
        // An export of 100,000 contacts takes a while on this thread: the cursor says so.
        LavoroInCorso lavoro(lbl_status, T("scrittura_in_corso", {{"nome", QFileInfo(c.path).fileName()}}));
        if (passo_scrittura_confermata)
            passo_scrittura_confermata();
        scrivi();
    } catch (...) {
        _scrittura_conclusa(c, false);
        throw;
    }
    _scrittura_conclusa(c, true);
}

void LudranoApp::_scritto_non_intero(const QString& path)
{
    if (const auto quale = file_del_log(path); quale && quale->tipo != FileDelLog::AltroProfilo)
        _log_modificato = true;
}

std::optional<QString> LudranoApp::_log_salvato_in(const QString& path)
{
    _log_modificato = false;
    m_salvato_in = QFileInfo(path).absoluteFilePath();
    // The recent files name the file that now holds the work, as after Open.
    _aggiungi_storico(m_salvato_in);
    if (std::optional<QString> avviso = _salva_ultimo_log_path(m_salvato_in))
        return avviso;
    // The log's own profile reopens it; when the profile the next start applies is another, whose
    // last log is another file, the operator hears where the work is.
    const FileProfili file = leggi_file_profili(profili_path);
    const std::optional<ProfiloAvvio> avvio = profilo_avvio(file.contenuto, var_tema);
    if (!avvio || !avvio->ultimo_log || !m_profilo_del_log || avvio->mostra.nome == *m_profilo_del_log
        || stesso_file(*avvio->ultimo_log, m_salvato_in))
        return std::nullopt;
    return T("salvato_per_altro_profilo", {{"f", QFileInfo(m_salvato_in).fileName()},
                                           {"prof", *m_profilo_del_log},
                                           {"avvio", avvio->mostra.nome},
                                           {"g", QFileInfo(*avvio->ultimo_log).fileName()}});
}

} // namespace ludrano
