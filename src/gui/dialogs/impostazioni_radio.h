#pragma once
// The radio settings window: the rig source of the active station profile (OmniRig or SDR
// Console and its serial port), OmniRig's auto-start and paths, a test of the OmniRig set-up,
// an immediate start of OmniRig and a live monitor of OmniRig's split value. Its OmniRig part
// always acts on the main window's OmniRig backend, whichever backend is active.

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ludrano {

class LudranoApp;
class OmniRigControl;

// The split monitor: OmniRig's raw split value and both VFOs, read every 500 ms.
class MonitorSplit : public QWidget {
    Q_OBJECT

public:
    MonitorSplit(QWidget* parent, OmniRigControl* omni, int periodo_ms = 500);
    void _upd();
    void _close();
    // The four lines for a split value and the two VFOs (whole Hz; none where not read).
    static QString testo(std::int64_t split, std::optional<std::int64_t> a, std::optional<std::int64_t> b);

    QLabel* valore = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    OmniRigControl* m_omni;
    int m_periodo_ms;
    QTimer m_timer;
    bool m_chiuso = false;
};

class ImpostazioniRadioWindow : public QWidget {
    Q_OBJECT

public:
    explicit ImpostazioniRadioWindow(LudranoApp* app);

    void _sfoglia_exe();
    void _sfoglia_rigs();
    void _applica_percorsi();
    void _test();
    void _avvia_ora();
    void _salva();
    // Opens a monitor, or says in the status label that OmniRig is not available (nothing then).
    MonitorSplit* _monitor_split();

    QRadioButton* rb_omnirig = nullptr;
    QRadioButton* rb_sdrconsole = nullptr;
    QLineEdit* entry_porta = nullptr;
    QCheckBox* chk_avvio_auto = nullptr;
    QLineEdit* entry_exe = nullptr;
    QLineEdit* entry_rigs = nullptr;
    QLabel* lbl_stato = nullptr;
    // The split monitor's period; tests shorten it.
    int periodo_monitor_ms = 500;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void mostra_stato(const QString& testo, const QString& colore);

    LudranoApp* m_app;
    unsigned m_test_giro = 0; // the latest Test: an older one's answer is not shown
};

} // namespace ludrano
