#pragma once
// LudranoApp: the main window and the application object. It owns the log, the view,
// the unsaved-changes flag and the station state; the work itself lives in the modules
// it calls.

#include "core/qso.h"
#include "radio/radio_backend.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QTreeView;
class QWidget;

namespace ludrano {

class OmniRigControl;
class QsoTableModel;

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
        bool mostra_splash = true;
    };
    static Tempi tempi;

    LudranoApp();
    ~LudranoApp() override;

    // --- the log (shared records; identity is the pointer) ---
    QString filepath;
    QsoList qsos_caricati;
    QList<QsoList> _undo_stack;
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
    QString var_lingua = QStringLiteral("IT");
    QString var_tema;
    bool var_dxcc_page = true;
    QString var_formato_pdf = QStringLiteral("A4");

    // --- rig backends ---
    std::unique_ptr<OmniRigControl> _omnirig_reale_own;
    OmniRigControl* _omnirig_reale = nullptr;
    RadioBackend* _omnirig = nullptr;
    std::unique_ptr<RadioBackend> _sdrconsole;
    QString _radio_backend = QStringLiteral("omnirig");
    QPointer<QWidget> _display_radio_win;
    QTimer* _radiobar_job = nullptr;

    // --- widgets the log road writes ---
    QLabel* lbl_status = nullptr;
    QLabel* lbl_filtri = nullptr;
    QTreeView* tree = nullptr;

    std::optional<QString> _ico_path;

    // The active list: the view when a filter is in force, else the whole log.
    QsoList& _qsos_attivi();

    // Open ADIF (File menu, toolbar, Ctrl+O) and the open road it shares with a reopen.
    void sfoglia_file();
    void _carica_adif_da_path(const QString& path);
    // Save ADIF (File menu, toolbar, Ctrl+S, closing).
    void salva_adif();
    std::optional<QString> _chiedi_cartella_output(const QString& nome_file);

    // Redraws the grid from the active list.
    void _aggiorna_tree();

    // Closing with the unsaved-changes question; File > Exit takes the same road.
    void _chiudi_app();
    void _apri_manuale();
    void _about();

    // True once closing has been confirmed.
    bool chiusura_confermata() const { return m_chiusura_confermata; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void crea_interfaccia();
    void crea_menu();
    void _imposta_icona();
    void _riapplica_icona(const QString& ico);
    QWidget* _mostra_splash();
    void _chiudi_splash(QWidget* splash);
    void _mostra_finestra_principale(QWidget* splash);
    // With unsaved changes in a non-empty log: the closing question; true to go on.
    bool _conferma_modifiche_non_salvate();

    QsoTableModel* m_model = nullptr;
    QElapsedTimer _splash_start;
    bool m_chiusura_confermata = false;
};

} // namespace ludrano
