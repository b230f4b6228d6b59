#pragma once
// LudranoApp: the main window and the application object. It owns the log, the view,
// the unsaved-changes flag and the station state; the work itself lives in the modules
// it calls.

#include "core/aspetto_report.h"
#include "core/contatti_del_comando.h"
#include "core/duplicati.h"
#include "core/formati_qsl.h"
#include "core/importazione.h"
#include "core/indice_log.h"
#include "gui/dialogs/aggiungi_qso.h"
#include "core/qso.h"
#include "gui/stile.h"
#include "radio/lettura_radio.h"
#include "net/qsl_manager.h"
#include "radio/radio_backend.h"
#include "radio/radio_su_thread.h"
#include "radio/sdrconsole.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <nlohmann/json.hpp>

#include <functional>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeView;
class QWidget;

namespace ludrano {

class AnnoPdfDialog;
class ArchivioProfili;
struct EsitoScrittura;
class ScritturaAnnunciata;
class GeneraPdfDialog;
class LogEditor;
class ProgressoPdfDialog;
namespace pdf {
class LavoroPdf;
}
class OmniRigControl;
class OrdineLog;
class PreferenzeDialog;
class WizardPrimoAvvio;
struct Spot;
namespace conferme {
struct EsitoMerge;
class Conferme;
struct MergeSuCopia;
}
class Scorciatoie;
class QsoTableModel;
class QSLMasterDialog;
class WrapToolbar;
namespace normalizza {
struct EsitoFase1;
}

class LudranoApp : public QMainWindow {
    Q_OBJECT

public:
    // Delays of the start-up and of the timers, in one place; tests shorten them.
    struct Tempi {
        int passo_dissolvenza_ms = 20;
        int splash_minimo_ms = 2500;
        int controllo_primo_avvio_ms = 150;
        int riapplica_icona_ms = 300;
        int riapplica_icona_dopo_mostra_ms = 200;
        int prima_lettura_radio_ms = 1500;
        int applica_colonne_ms = 100;
        int colori_dopo_focus_ms = 300;
        bool mostra_splash = true;
        // The start-up profile road: its recolouring, last-log reopening and wizard.
        int colori_avvio_ms = 100;
        int riapri_ultimo_log_ms = 300;
        int wizard_ms = 800;
        bool profilo_all_avvio = true;
        // How long closing waits, when asked to, for keyring writes still unanswered.
        int attesa_portachiavi_chiusura_ms = 30000;
    };
    static Tempi tempi;

    LudranoApp();
    ~LudranoApp() override;

    // --- the log (shared records; identity is the pointer) ---
    QString filepath;
    QsoList qsos_caricati;
    QList<duplicati::Passo> _undo_stack;
    QsoList qsos_filtrati;
    bool _log_modificato = false;
    QsoList _coda_export;
    std::optional<int> _ultima_riga_toggle;

    // --- files in the home folder ---
    QString profilo_path;
    QString profili_path;
    std::optional<QString> profilo_attivo;
    QString storico_path;
    QStringList storico_files;
    QString formati_qsl_path;
    QString impostazioni_apertura_path;

    bool var_controllo_post_apertura = false;
    bool var_colora_righe = true;
    QSet<QString> _campi_presenti_nel_log;
    // The loaded log as the search box and the grid refresh read it, between key presses.
    IndiceLog _indice_log;
    QString var_lingua = QStringLiteral("IT");
    QString var_tema;
    // Report appearance settings (PDF and HTML colours, columns, widths, title, format).
    AspettoReport aspetto;

    // --- rig backends ---
    std::unique_ptr<OmniRigControl> _omnirig_reale_own;
    OmniRigControl* _omnirig_reale = nullptr;
    RadioBackend* _omnirig = nullptr;
    std::unique_ptr<RadioSuThread> _sdrconsole; // SDR Console, on the thread that owns its port
    QString _radio_backend = QStringLiteral("omnirig");
    QPointer<QWidget> _display_radio_win;
    QTimer* _radiobar_job = nullptr;

    // --- radio bar, live display, radio settings, distance calculator, cluster rig hooks ---
    std::optional<QString> _radio_nome_cache;
    std::optional<LetturaRadio> _radiobar_ultimo; // none: no reading
    bool _radiobar_in_corso = false; // a poll waits for its reading; no second one starts
    bool _radiobar_ancora = false;   // a poll came due meanwhile and follows at once
    unsigned _radio_generazione = 0; // counts backend changes: a late reading of another one is dropped
    bool _radiobar_rx_calc = false;
    std::optional<LetturaRadio> _display_ultimo;
    TempiCat tempi_sdr;          // the SDR Console link's waits (tests shorten them)
    int radiobar_poll_ms = 1000; // the radio box's and the live display's period
    int ritardo_riempimento_ms = 300;
    // Makes "sdrconsole" (SDR Console on porta_sdr, "COM11" when empty) or anything else
    // (OmniRig) the active rig backend.
    void _imposta_backend_radio(const QString& backend, const QString& porta_sdr = QString());
    // Binds the radio box's click and buttons and schedules its first poll.
    void _collega_barra_radio();
    void _aggiorna_barra_radio();
    // The radio box's strip, which its texts are made readable on.
    static QString colore_barra_radio(bool dark);
    struct LetturaBarra;
    void _mostra_barra_radio(const LetturaBarra& l, unsigned generazione);
    void _radio_vfo_swap();
    void _radio_toggle_split();
    void _logga_da_barra_radio();
    void _logga_da_display();
    void apri_impostazioni_radio();
    void apri_calcolatore_distanza(std::optional<QString> locator_other_prefill = std::nullopt);
    QString _canvas_bg() const;
    // The cluster window's hooks: Add-QSO from a spot, and the rig's mode diagnostics.
    void _aggiungi_qso_da_spot(const Spot& s);
    void _diagnostica_modi();

    // --- relabelling lists (translation key per widget) ---
    QHash<QString, QPointer<QWidget>> _widget_refs;
    std::vector<std::pair<QPointer<QLabel>, QString>> _sidebar_section_refs;
    std::vector<std::pair<QPointer<QWidget>, QString>> _sidebar_lang_refs;
    struct RefToolbar {
        QPointer<QPushButton> pulsante;
        QString id;
        QString emoji;
    };
    std::vector<RefToolbar> _tb1_refs, _tb2_refs;

    // --- widgets ---
    WrapToolbar* _tb_wrap = nullptr;
    QPushButton* btn_profili = nullptr;
    QLineEdit* entry_owner = nullptr;
    QLineEdit* entry_details = nullptr;
    QLabel *sb_radio_dot = nullptr, *sb_radio_nome = nullptr, *sb_radio_split = nullptr, *sb_radio_lbl_a = nullptr,
           *sb_radio_freq = nullptr, *sb_radio_mode = nullptr, *sb_radio_band = nullptr, *sb_radio_lbl_b = nullptr,
           *sb_radio_vfob = nullptr;
    QFrame* sb_radio_sep = nullptr;
    QPushButton *sb_btn_swap = nullptr, *sb_btn_split = nullptr;
    QLineEdit *_fil_data_da = nullptr, *_fil_data_al = nullptr, *_fil_call = nullptr;
    QComboBox *_fil_banda_om = nullptr, *_fil_modo_om = nullptr, *_fil_sat_om = nullptr;
    QLabel* lbl_filtri_attivi = nullptr;
    QLabel* lbl_status = nullptr;
    QPushButton* btn_sel_tutti = nullptr;
    QLabel* lbl_selezione = nullptr;
    QPushButton *btn_vedi_coda = nullptr, *btn_esporta_sel = nullptr, *btn_elimina_sel = nullptr,
                *btn_undo_main = nullptr, *btn_desel = nullptr;
    QLineEdit* entry_search = nullptr;
    QPushButton *btn_search_clear = nullptr, *btn_reset_filtro = nullptr;
    QLabel* lbl_filtri = nullptr;
    // The file line and the filter line of the grid's strip, in a colour made readable on the
    // strip (in either appearance, again at each change of it).
    void mostra_stato(const QString& testo, const char* colore);
    void mostra_filtro(const QString& testo, const char* colore);
    // The file line with the log's size in it: written again at every refresh, so that its
    // count is always the log's.
    void mostra_stato_log(std::function<QString(qsizetype)> testo, const char* colore);
    // What the filter line describes; every refresh writes it again from the view and the log as
    // they stand. The sidebar filter leaves the line as the others left it.
    struct DescrizioneFiltro {
        enum Tipo { Nessuno, Ricerca, Finestra, Rapido, Sidebar } tipo = Nessuno;
        QString testo;   // the search text, or the quick filter's value
        QString colonna; // the quick filter's column
    };
    DescrizioneFiltro _filtro_in_vista;
    // The view is the whole log again: the filter line says so and the search box is emptied.
    void _senza_filtro();
    QString foglio_striscia(bool dark, const QByteArray& colore) const;
    QTreeView* tree = nullptr;
    QFrame* _edit_panel = nullptr;
    QLabel* _ep_info = nullptr;
    QScrollArea* _ep_fields_frame = nullptr;
    QLabel *sb_qso = nullptr, *sb_dxcc = nullptr, *sb_band = nullptr, *sb_filt = nullptr;

    QList<int> _last_tree_sel;
    std::optional<QString> _sort_col;
    bool _sort_rev = false;
    std::optional<QString> _ico_path;

    // The active list: the view when a filter is in force, else the whole log.
    QsoList& _qsos_attivi();

    // Open ADIF (File menu, toolbar, Ctrl+O) and the open road it shares with a reopen.
    void sfoglia_file();
    void _carica_adif_da_path(const QString& path);
    // Save ADIF (File menu, toolbar, Ctrl+S, the export queue): it writes the active list (or
    // exactly the records `scelti` of the log) and never replaces a file other than the log's
    // own without a question. A save of part of the log leaves the log unsaved and is never the
    // last log.
    void salva_adif(std::optional<QsoList> scelti = std::nullopt);
    // The save of the whole log whatever the view shows: closing and the roads that replace
    // the log, whose question promised the log's changes.
    void salva_log_intero();
    std::optional<QString> _chiedi_cartella_output(const QString& nome_file);
    // A write the operator let go over `path`: whether the question left the log unsaved,
    // and the log as it was then, so that a write that fails can put the flag back.
    struct LogAllaDomanda;
    struct ScritturaConfermata {
        QString path;
        std::shared_ptr<const LogAllaDomanda> flag_messo; // null: the flag was not touched
    };
    // What a write that is not the whole log puts in its file: part of the log (`n` of its
    // records), `n` records that are not the log (downloads, review rows, a contest file's
    // lines), a file of another kind (an export, a PDF), `n` records that are not the log
    // added to what the file holds (the SWL reports), or the whole log (a save dialog's choice).
    struct Scrittura {
        enum Tipo { ParteDelLog, AltriRecord, AltroFile, AggiuntaRecord, LogIntero } tipo;
        qsizetype n = 0;
        // The records are the very file's, read from it and written back (the log editor's save
        // of the file it has open): what the file holds is theirs to change.
        bool sul_proprio_file = false;
    };
    // Where a file goes (`cosa`: what it will hold; nothing for the whole log): the
    // output-folder question over `sopra`, then the save dialog. The folder buttons choose a
    // folder, not a file: an existing file there is replaced only after a question, except
    // the log's own file by a write of the whole log; a write over a file of this log or one
    // a profile reopens asks plainly (_conferma_scrittura, its confirmation in `conferma`).
    // Nothing: the command ends.
    std::optional<QString> _destinazione_file(QWidget* sopra, const QString& nome, const QString& titolo_dialogo,
                                              const QString& estensione, const QString& filtri,
                                              std::optional<Scrittura> cosa,
                                              std::optional<ScritturaConfermata>* conferma = nullptr);
    // The same for an ADIF file of this log (`parte`: the number of records of a write of
    // part of it).
    std::optional<QString> _destinazione_adif(QWidget* sopra, const QString& nome, const QString& titolo_dialogo,
                                              const QString& filtri, std::optional<qsizetype> parte,
                                              std::optional<ScritturaConfermata>* conferma = nullptr)
    {
        return _destinazione_file(sopra, nome, titolo_dialogo, QStringLiteral(".adif"), filtri,
                                  parte ? std::optional(Scrittura{Scrittura::ParteDelLog, *parte}) : std::nullopt,
                                  conferma);
    }
    // Before such a write over `path`, chosen in a dialog: a folder there is refused with a
    // message; a file of this log or one a profile reopens gets a question saying what it
    // will then hold, and any file holding contacts the log on screen lacks one that counts
    // them (No by default). Yes over a file of this log leaves the log in no file, so the flag
    // is set at once, before any worker writes. `contato`: the operator already answered a
    // question that counted them, over a file no log reopens. Nothing: the write does not go
    // on. Once written, or failed, _scrittura_conclusa.
    std::optional<ScritturaConfermata> _conferma_scrittura(QWidget* sopra, const QString& path, Scrittura cosa,
                                                           bool contato = false);
    std::optional<ScritturaConfermata> _conferma_scrittura_parziale(QWidget* sopra, const QString& path, qsizetype n)
    {
        return _conferma_scrittura(sopra, path, {Scrittura::ParteDelLog, n});
    }
    // A confirmed write ended. Written: over a file of this log the log is left unsaved
    // (_scritto_non_intero). Failed with the file as it was: the flag goes back to what the
    // question found, unless the log, its file or another such write changed meanwhile.
    void _scrittura_conclusa(const ScritturaConfermata& c, bool scritta);
    // Runs a confirmed write made here on this thread, under the busy cursor and a status text,
    // and concludes it: a throw (the write failed, the file as it was) puts the flag back and
    // goes on to the caller's message, which comes with the cursor back.
    void _scrivi_confermata(const ScritturaConfermata& c, const std::function<void()>& scrivi);
    // Runs as such a write begins, under its cursor (tests look at it there).
    static inline std::function<void()> passo_scrittura_confermata;
    // Runs as the HTML export starts building its page (tests look at the cursor there).
    static inline std::function<void()> passo_pagina_html;
    // A write that is not the whole log succeeded over `path`: over a file of this log the
    // log on screen is now in no file, so it is left unsaved whatever the flag was.
    void _scritto_non_intero(const QString& path);
    // The whole log has just been written to `path`: the log is saved and `path` becomes the
    // file its profile reopens. The warning to show, when the profiles file did not take it.
    std::optional<QString> _log_salvato_in(const QString& path);

    // Settings file, history, open options, appearance dialogs.
    void _carica_impostazioni_apertura();
    void _salva_impostazioni_apertura();
    void carica_profilo();
    void salva_profilo();
    void _aggiungi_storico(const QString& path);
    void apri_storico();
    void apri_colori();
    void apri_colori_html();

    // The PDF logbook (Export menu, toolbar, Ctrl+P, the export queue): the options dialog,
    // then on Generate the checks, the year and file choice, the content on this thread and
    // the layout and writing on a worker polled every 400 ms, which its progress window's
    // Cancel stops with no file written. `scelti`: the records of the log to print instead of
    // the active list.
    void processa_e_salva(std::optional<QsoList> scelti = std::nullopt);
    void _apri_dialog_genera_pdf();
    void _esegui_genera_pdf();
    ProgressoPdfDialog* _crea_progress_dialog(const QString& titolo);
    void _aggiorna_progress(ProgressoPdfDialog* dlg, double valore, const QString& testo);
    void apri_opzioni_registro_pdf();
    void _apri_dialog_colonne();
    void _apri_dialog_formato();
    // True from the options dialog until the build has ended.
    bool pdf_in_corso() const { return m_pdf_in_corso; }
    // The file this log was last saved to whole; empty until then.
    const QString& salvato_in() const { return m_salvato_in; }
    QPointer<GeneraPdfDialog> _genera_pdf_dlg;
    QPointer<AnnoPdfDialog> _anno_pdf_dlg;
    QPointer<ProgressoPdfDialog> _progress_dlg;
    QPointer<QLabel> _progress_lbl, _progress_pct;
    QPointer<QProgressBar> _progress_bar;
    // Delays of the PDF builds' poll (the logbook's and the labels') and of closing the
    // logbook's progress window.
    int pdf_poll_ms = 400;
    int pdf_chiusura_ms = 600;

    // The file exports of the active list (Export menu, toolbar), or of exactly the records
    // `scelti` of the log (the export queue); each asks for its path, writes its list as it is
    // once the path is confirmed and reports in a box, and changes neither the log nor its flag.
    void esporta_csv(std::optional<QsoList> scelti = std::nullopt);
    void esporta_excel(std::optional<QsoList> scelti = std::nullopt);
    void esporta_html(std::optional<QsoList> scelti = std::nullopt);

    // What an export, a print or an upload works on. The log on screen, until another log
    // takes its place.
    ContattiDelComando::Dove _dove_log();
    // The active list as the operator chose it (the whole log, the search, the quick filter,
    // the records a filter window or the sidebar kept), as the grid shows it.
    ContattiDelComando _contatti_in_vista();
    // Exactly `scelti` of the log when given, else the active list.
    ContattiDelComando _contatti_del_comando(std::optional<QsoList> scelti);
    // The contacts at the command's last confirmation; nothing, after saying so and letting the
    // confirmed write go, when the log has gone or a picked contact has left it.
    std::optional<QsoList> _contatti_alla_conferma(QWidget* sopra, const ContattiDelComando& contatti,
                                                   const std::optional<ScritturaConfermata>& conferma);
    // Opens the Cabrillo export window, which does the rest.
    void esporta_cabrillo_standalone();
    QPointer<QWidget> _cabrillo_win;

    // Search box, sidebar filter and the filter window: each computes a new view from the
    // whole log; _azzera_filtro is the common reset.
    void _esegui_ricerca();
    void _pulisci_ricerca();
    void _azzera_filtro();
    void apri_filtri();
    void _applica_filtri_sidebar();
    void _reset_filtri_sidebar();
    // A filter matched nothing: the grid shows the whole log and the counts say so.
    bool _nessuna_corrispondenza() const;

    // Deleting queued or selected contacts, with an undo of the last ten deletions. An undo
    // puts back only the records its deletion removed, where they stood.
    void _push_undo(duplicati::Passo passo);
    void _undo_main();
    void _elimina_selezione();
    // Removes these records (by identity) from the log, the view and the export queue, records an
    // undo step (which records, where they stood), sets the unsaved-changes flag and refreshes the grid.
    void _elimina_qsos(const QsoList& da_togliere);
    // An undo step of either window: its records go back into the log, the view becomes the
    // whole log, and records brought back set the unsaved-changes flag, as no saved file
    // may hold them any more.
    void _rimetti_passo(const duplicati::Passo& passo);

    // Before a road that replaces the log (open, reopen, imports that replace, merge adoption):
    // with unsaved changes, the question of its own (save, don't save, cancel); true to go on.
    bool _conferma_apertura();
    // Reopening from the recent-files window: the tolerant reading of the file.
    void carica_da_storico(const QString& path);
    static constexpr int kUndoMassimo = 10;

    // Maintenance windows: merging logs, the duplicate check, the grid columns and the
    // profiles manager.
    void apri_unisci();
    void apri_duplicati();
    void apri_personalizza_colonne();
    void apri_gestione_profili();

    // The activity charts window (View menu, toolbar).
    void apri_grafici();
    // Contacts from the logbook databases of other loggers (File menu), read under the busy
    // cursor and a status text.
    void importa_log4om();
    void importa_hrd();
    // Runs at each step of such a reading, under its cursor (tests look at it there).
    static inline std::function<void()> passo_import_database;

    // File imports, and the ending every import shares.
    void importa_adif_intelligente();
    void importa_cbr();
    void _fine_import();

    // The grid: the one refresh every feature calls after changing records or the view.
    void _aggiorna_tree();
    void _aggiorna_statusbar(std::optional<IndiceLog::Conteggi> conteggi = std::nullopt);
    // `indice_in_linea`: the log's index was brought in line with the log just before.
    void _aggiorna_sidebar_filtri(bool indice_in_linea = false);
    void _sort_tree(const QString& col);
    // (order of column ids, hidden ids) from the active profile.
    std::pair<QStringList, QSet<QString>> _ordine_colonne() const;
    void _applica_colonne();
    void _aggiorna_colori_tree();
    void _on_main_focus();
    QsoTableModel* modello_griglia() const { return m_model; }

    // Language and appearance while running: _set_lingua sets the language and relabels the
    // main window; _set_tema sets the appearance and recolours the grid. _cambia_aspetto does
    // the same but leaves var_tema (the appearance a saved settings file keeps) as it is: the
    // start-up profile and the preferences change what is shown, not what is kept.
    void _set_lingua(const QString& lang);
    void _aggiorna_lingua();
    void _set_tema(const QString& tema);
    void _cambia_aspetto(const QString& tema);
    // Gives the main grid its own style back after a window that restyled grids closes.
    void _ripristina_tema_ttk();

    // Menu bar, toolbar and shortcuts.
    void _crea_menubar();
    // The command of a menu entry, toolbar button or key, or nothing while its feature
    // does not exist; a command still running is not started a second time.
    std::function<void()> comando(const QString& nome);
    QStringList _ordine_toolbar1() const;
    QStringList _ordine_toolbar2() const;
    void _ricostruisci_toolbar1();
    void _ricostruisci_toolbar2();
    void _applica_ordine_toolbar(const QStringList& visibili1, const QStringList& visibili2);
    void apri_personalizza_toolbar();

    // Station profiles.
    struct EsitoProfilo {
        bool profilo_presente = false; // the file holds the active profile
        QString errore;                // empty on success
    };
    // The profiles file with credentials, and its writers (a failure shows its box and
    // returns false).
    nlohmann::ordered_json _carica_profili();
    ArchivioProfili& archivio_profili() { return *m_archivio; }
    bool _salva_profili(const nlohmann::ordered_json& profili);
    bool _imposta_default(const QString& nome);
    void _applica_profilo(const nlohmann::ordered_json& profilo);
    // The last log of the profile whose log is on screen (the one it was opened under, else
    // the active one), reopened at start: the file Open read, or the file a save of the whole
    // log wrote. The warning to show: a failed write of the profiles file, and the credential
    // store's one-time notice when this write carried it.
    std::optional<QString> _salva_ultimo_log_path(const QString& path);
    // The profiles manager renamed a profile (or deleted it: nothing): the log follows.
    void _profilo_rinominato(const QString& vecchio, const std::optional<QString>& nuovo);
    // Shows what a profiles write reported (the store's one-time warning, a failure).
    bool esito_profili(const EsitoScrittura& e, QWidget* sopra = nullptr);

    // The active profile with its credentials, or an empty object.
    nlohmann::ordered_json _profilo_attivo_completo();

    // The openers of the tools of other areas: each checks what its tool needs and
    // returns the settings it hands to the tool's window (nothing when it refused).
    using ConfigServizio = QHash<QString, QString>;
    std::optional<ConfigServizio> apri_cloudlog_upload();
    std::optional<ConfigServizio> apri_clublog_upload();
    std::optional<ConfigServizio> apri_lotw_upload();
    std::optional<ConfigServizio> apri_eqsl_upload();
    std::optional<ConfigServizio> apri_qo100_upload();
    std::optional<ConfigServizio> apri_lotw_download();
    std::optional<ConfigServizio> apri_eqsl_download();
    bool apri_qsl_card();
    bool apri_qsl_card_designer();
    // QSL windows: the open label window (at most one).
    QPointer<QSLMasterDialog> _qsl_master_dlg;
    bool apri_dottore_sat();
    // Satellite tools: the dashboard (a new window at every call); the checker is apri_dottore_sat.
    void apri_satelliti();
    bool apri_display_radio();
    void apri_dx_cluster();
    // The Add-QSO dialog: a new one at every call, the last one kept.
    void apri_aggiungi_qso();
    UltimiAggiungiQso _addqso_ultimi;
    QPointer<AggiungiQsoDialog> _aggiungi_qso_dlg;
    QPointer<QWidget> _dxc_win;
    void _apri_url(const QString& url);
    // QSL-manager directory look-up of one contact (the apply goes to this record, if it is
    // still in the log by then).
    net::OpzioniQm7dir qm7dir;
    void _hint_cerca_manager();
    void _cerca_qsl_manager(const QString& call, const QsoPtr& record);
    QDialog* _mostra_qsl_manager(const QString& call, const QList<net::RigaManager>& risultati, const QsoPtr& record,
                                 const QString& url_sorgente, const QString& nota_fonte = QString());
    bool _applica_qsl_manager(const QString& manager, const QsoPtr& record, QDialog* dlg);
    FormatiQsl _carica_formati_qsl() const;
    // *copia names the dated copy kept of a file that did not read whole.
    bool _salva_formati_qsl(const FormatiQsl& formati_custom, QString* copia = nullptr);

    // On-line services (the upload and download openers above open their windows): the HamQTH
    // look-up of a contact (call, the record its data may go into) or of the grid selection, and the
    // merge of downloaded confirmations, which sets _log_modificato when it changed a record.
    void _cerca_hamqth(const QString& call, const QsoPtr& qso = nullptr);
    void _hint_hamqth();
    // The confirmations come keyed from the download's worker.
    conferme::EsitoMerge _merge_download_in_log(const conferme::Conferme& conferme, const QString& campo_rcvd,
                                                const QString& campo_date);
    // Takes in a merge worked out on a worker against a copy of the log (copia_log)
    // (the grid is for the caller to refresh); false, with nothing changed, when the log changed
    // meanwhile.
    bool _adotta_merge(conferme::MergeSuCopia& m);
    void _salva_non_match(QWidget* owner, const QsoList& records, const QString& sorgente);

    // WSJT-X listener: its window (once, raised when asked again) and the sorted insert of
    // the contacts it receives.
    void apri_wsjtx();
    void _add_al_log(const QsoList& nuovi);
    // The grid after `nuovi` joined the shown log at `posizioni`, without redrawing the rest;
    // false when the whole refresh is needed (a column to show).
    bool _aggiorna_tree_con_nuovi(const QsoList& nuovi, const std::vector<qsizetype>& posizioni);
    std::shared_ptr<OrdineLog> _ordine_log; // the log's order as the WSJT-X insert left it
    QPointer<QWidget> _wsjtx_win;

    // Sets keys of the active profile in the profiles file (when the file holds it). Shows the
    // credential store's one-time notice when the write carries it; a failure is the caller's.
    EsitoProfilo _scrivi_chiavi_profilo_attivo(const nlohmann::ordered_json& chiavi);

    // Closing with the unsaved-changes question; File > Exit takes the same road.
    void _chiudi_app();
    void _apri_manuale();
    void _about();

    // True once closing has been confirmed.
    bool chiusura_confermata() const { return m_chiusura_confermata; }

    // Editing in place: grid clicks and context menu, the export queue, the side edit
    // panel, normalisation and country completion.
    void _collega_modifica(); // binds the grid's clicks, the header and panel buttons
    bool _on_tree_click(QMouseEvent* e);       // Ctrl+left click; true when it acted
    bool _on_tree_shift_click(QMouseEvent* e); // Shift+left click; true when it acted
    void _on_tree_right_click(QMouseEvent* e);
    QMenu* _menu_contestuale(int posizione);   // the context menu of the record there, not shown
    void _rimuovi_filtro_rapido();
    int _trova_in_coda(const QsoPtr& qso) const;
    bool _aggiungi_coda_export(const QsoPtr& qso);
    bool _toggle_coda_export(const QsoPtr& qso);
    void _rimuovi_da_coda(const QsoPtr& qso);
    void _seleziona_tutti_visibili();
    void _deseleziona_qso();
    void _aggiorna_indicatore_selezione();
    QsoList _qsos_da_selezione() const;
    void apri_coda_export();
    void _menu_esporta_selezione(QWidget* ancora = nullptr);
    // The export menu of these queued records, not shown: each entry exports exactly them,
    // then empties the queue.
    QMenu* _crea_menu_esporta(const QsoList& records);
    QsoPtr _ep_qso;
    std::optional<int> _ep_idx;
    std::vector<std::pair<QString, QLineEdit*>> _ep_entries; // shown fields, in panel order
    QHash<QString, QLabel*> _ep_field_labels;
    void _ep_on_select();
    // Shows this record in the panel; `conserva_digitati`: entries the operator changed keep
    // their text (the same contact shown again after a change of the log).
    void _ep_riempi(const QsoPtr& record, bool conserva_digitati);
    // The heading: the contact's current row in the grid, its call and date.
    void _ep_intestazione();
    // After every change of the log: the panel follows its contact to its new row, or empties
    // when the contact has left the log, saying which typed values were not written.
    void _ep_segui_log();
    std::pair<std::optional<int>, QsoPtr> _ep_get_qso_originale() const;
    void _ep_applica();
    void _ep_duplica();
    void _ep_su();
    void _ep_giu();
    void _ep_elimina();
    // Empties the panel (its columns stay until the next fill).
    void _ep_svuota();
    void _ep_colonna();
    void _ep_normalizza();
    void _ep_calcola_distanza();
    bool _banda_non_valida(const QString& banda) const;
    int _correggi_banda_satellite(const QsoList& qsos);
    normalizza::EsitoFase1 _normalizza_fase1_omogenizza(const QsoList& qsos);
    // `dove`: the list that must still hold the records when the dialog is applied (the log
    // when not given; nothing when it has gone): if any has left it, nothing is written.
    void _normalizza_fase2_dialogo(const QsoList& qsos, const QSet<QString>& tutti_campi, int n_omogenea,
                                   QWidget* parent, std::function<void()> on_done = {}, int n_sat_corretti = 0,
                                   bool silenzioso = false, const QStringList& campi_critici_assenti = {},
                                   std::function<const QsoList*()> dove = {});
    void deduci_country_da_nominativo();
    void _controlla_campi_post_apertura();
    // The log editor window (Edit menu): opener, heading sort, the empty hook, the view reset
    // of Apply and Normalize, and the step the view takes after each editor change.
    LogEditor* apri_preview();
    void _sort_preview(LogEditor* editor, int col);
    void _aggiorna_preview();
    void _aggiorna_preview_vista();
    void _editor_log_cambiato(bool struttura, bool vista_completa);
    // Start-up profile, first-start wizard and preferences.
    void _controlla_primo_avvio();
    void _applica_profilo_avvio();
    void _wizard_primo_avvio(const QString& prefill_call = {}, const QString& prefill_loc = {});
    void apri_preferenze();
    void _salva_preferenze(PreferenzeDialog& dlg);
    // var_colora_righe and the View menu's check item.
    void _imposta_colora_righe(bool on);
    // Runs a profiles write; when the file cannot be read, offers to keep it aside under a
    // new name and start a fresh one, and runs the write again. False when it failed.
    bool scrivi_profili(const std::function<EsitoScrittura()>& scrittura, QWidget* sopra = nullptr);
    // A layout choice that no profile can keep: said once per choice.
    void _avvisa_solo_sessione(QWidget* sopra);
    QString _sdr_porta = QStringLiteral("COM11");
    QPointer<WizardPrimoAvvio> _wizard_dlg;
    QPointer<PreferenzeDialog> _preferenze_dlg;
    // Starts the OmniRig program off the UI thread; joined before the backend goes.
    std::jthread _avvio_omnirig;

signals:
    // Another log took the place of the one on screen (Open, a reopen, an import or merge
    // that replaces it): a window holding records or undo steps of the old log must not
    // write them into this one.
    void log_sostituito();
    // The grid was brought in line with the log after its records changed (added, removed,
    // moved or written) or the view did: a window that shows the log follows it.
    void log_cambiato();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void crea_interfaccia();
    // Makes `nuovo` the log. A log replaced (by an import or a merge) starts clean as after
    // Open, with no file of its own, no queue and no undo steps, even when the old log was
    // empty; an added import keeps them, as every record of the old log is still there.
    void _sostituisci_log(QsoList nuovo, importazione::Modo modo = importazione::Modo::Sostituisci);
    // The active profile as stored (no credentials), for layout keys.
    std::optional<nlohmann::ordered_json> profilo_layout() const;
    void aggiungi_gruppo_toolbar(int n, const QStringList& ids);
    void aggiungi_separatore_toolbar();
    void ricostruisci_toolbar(const QStringList& gruppo1, const QStringList& gruppo2);
    QWidget* crea_sidebar();
    QWidget* crea_barra_radio(QWidget* parent);
    QWidget* crea_filtri_sidebar(QWidget* parent);
    QWidget* crea_intestazione_griglia();
    void crea_griglia();
    QWidget* crea_pannello_modifica();
    QWidget* crea_barra_stato();
    QLabel* _lbl_section(QWidget* parent, const QString& key);
    void _on_selezione_griglia();
    // Shows exactly these column ids (in this order); widths of optional columns follow
    // their presence when `presenti` is given.
    void mostra_colonne(const QStringList& ordine, const QSet<QString>* presenti);
    // The columns the grid shows by its layout and the shown records: the columns window starts from them.
    QStringList colonne_in_vista();

    void _imposta_icona();
    void _riapplica_icona(const QString& ico);
    QWidget* _mostra_splash();
    void _chiudi_splash(QWidget* splash);
    void _mostra_finestra_principale(QWidget* splash);
    // With unsaved changes in a non-empty log: the closing question (or the one given); true to go on.
    bool _conferma_modifiche_non_salvate(const char* titolo = "chiudi_titolo", const char* testo = "chiudi_msg");

    struct Servizio {
        bool serve_log;     // refuse while the log is empty
        bool titolo_fisso;  // the refusal's title is the fixed Italian word
        std::vector<const char*> obbligatorie, facoltative;
        bool callsign;      // take the callsign (profile, else the sidebar)
        bool callsign_obbligatorio;
        const char* no_config;
    };
    std::optional<ConfigServizio> _config_servizio(const Servizio& s);

    // The grid header's buttons, the search box and the sidebar filter buttons.
    void collega_filtri();
    QByteArray m_colore_stato = "grey", m_colore_filtro = "#4299E1";
    std::function<QString(qsizetype)> m_testo_stato;
    // The file line and the filter line as the log and the view now stand.
    void scrivi_strisce();
    // The filter line alone, from what the view shows (a search that matched every contact or
    // none is still a search), in the language in use.
    void scrivi_riga_filtro();

    void _poll_pdf();
    void _fine_pdf();
    // Shows a build failure after its progress window has gone.
    void errore_pdf(const QString& testo);

    std::unique_ptr<ArchivioProfili> m_archivio;
    bool m_pdf_in_corso = false;
    std::optional<ContattiDelComando> m_pdf_contatti;
    std::unique_ptr<pdf::LavoroPdf> m_lavoro_pdf;
    // The confirmed write of the build under way, and its mark among the writes that closing
    // waits for, until its outcome was told.
    std::optional<ScritturaConfermata> m_pdf_conferma;
    std::unique_ptr<ScritturaAnnunciata> m_pdf_annuncio;
    int m_pdf_stima = 3;
    Stili m_stili;
    Scorciatoie* m_scorciatoie = nullptr;
    QSet<QString> m_comandi_in_corso;
    QsoTableModel* m_model = nullptr;
    QTimer* _focus_after_id = nullptr;
    QElapsedTimer _splash_start;
    bool m_chiusura_confermata = false;
    // Closing with keyring writes unanswered: asks whether to wait for them (in a live window,
    // bounded) or to close without them. True when closing may go on now; while it waits, the
    // window closes itself at the end of the wait.
    bool _lascia_portachiavi();
    // The closing question about the log was answered, for a log of these records with these
    // stamps.
    struct RecordLasciati {
        std::vector<const Qso*> record;
        std::vector<std::uint64_t> versioni;
    };
    std::optional<RecordLasciati> m_log_lasciato;
    // The operator chose to close without the keyring's answer.
    bool m_portachiavi_lasciato = false;
    // The file this log was last saved to whole, until another log replaces it.
    QString m_salvato_in;
    // The profile the log on screen was opened under: its saves are that profile's last log.
    std::optional<QString> m_profilo_del_log;
    void salva_lista(QsoList da_salvare, bool parte);
    // What `path` is to this log, for a question before part of the log replaces it: its
    // words, and which file it is (another profile's last log never held the log on screen).
    struct FileDelLog {
        QString testo;
        enum Tipo { Avvio, Proprio, AltroProfilo } tipo;
    };
    std::optional<FileDelLog> file_del_log(const QString& path);
    // Confirmed writes over a file of this log that set or kept the flag: a failed one puts
    // the flag back only when no other came meanwhile.
    quint64 m_scritture_sul_log = 0;
    // Counts the logs that took the place of the one on screen (_dove_log).
    quint64 m_log_sostituiti = 0;
};

// The main window `o` lies over, through its parents; null when none.
LudranoApp* app_sopra(QObject* o);

// Runs the application's loop until the main window `w` has been closed and wholly destroyed.
int esegui_fino_alla_chiusura(LudranoApp* w);

} // namespace ludrano
