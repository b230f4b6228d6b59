#pragma once
// The Add-QSO dialog: logs contacts by hand, one after another, with a live UTC clock,
// the country from the callsign, band/mode linkage, the satellite check and the rig
// reading. Modeless; several may be open at once and they share the sticky values.

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace ludrano {

class LudranoApp;

// The values an insert leaves for the next contact (`_addqso_ultimi` of the main window):
// kept in memory for the run, shared by every dialog, replaced whole by each insert.
struct UltimiAggiungiQso {
    QString banda = QStringLiteral("20m");
    QString freq;
    QString modo = QStringLiteral("SSB");
    QString sat;
    QString sat_mode;
    QString band_rx;
    QString freq_rx;
};

class AggiungiQsoDialog : public QWidget {
    Q_OBJECT

public:
    // `BANDE`, `MODI` and `SAT_MODI`, in the order of their lists.
    static const QStringList BANDE;
    static const QStringList MODI;
    static const QStringList SAT_MODI;
    // `RST_DEFAULT`: the report sent and received for a mode (any case); "59" off the table.
    static QString rst_default(const QString& modo);

    // A top-level window over the main window, deleted when it closes. `ultimi` belongs to
    // the main window and outlives the dialog; the clock ticks every `tick_ms`.
    AggiungiQsoDialog(LudranoApp* app, UltimiAggiungiQso& ultimi, int tick_ms = 1000);

    // Validates the entries and appends the contact to the log (Return or the insert button).
    void inserisci();

    // Filled from outside (rig readings, cluster spots) with setText / setCurrentText:
    // no change handler runs for such writes.
    QLineEdit* _aq_call = nullptr;
    QLineEdit* _aq_freq = nullptr;
    QLineEdit* _aq_country = nullptr;
    QComboBox* _aq_var_banda = nullptr; // non-editable: only a listed band is taken
    QComboBox* _aq_var_modo = nullptr;  // non-editable: only a listed mode is taken

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void costruisci();
    void _tick();
    void _su_cambio_call();
    void _su_cambio_banda();
    void _su_cambio_modo();
    void _verifica_satellite();
    void _mostra_pannello_sat(bool mostra);
    void _leggi_da_radio();
    void stato_satellite(const QString& testo, const char* colore);
    void ferma_orologio();
    // The reason the entries cannot make a record, or empty text.
    QString errore_voci() const;
    void avvisa(const QString& testo);

    LudranoApp* m_app;
    UltimiAggiungiQso& m_ultimi;
    QTimer* m_orologio = nullptr;
    int m_inseriti = 0;
    bool m_paese_auto = true;

    QLabel* m_contatore = nullptr;
    QLineEdit* m_data = nullptr;
    QLineEdit* m_ora = nullptr;
    QCheckBox* m_live = nullptr;
    QLineEdit* m_sat = nullptr;
    QLabel* m_sat_stato = nullptr;
    QLineEdit* m_rst_tx = nullptr;
    QLineEdit* m_rst_rx = nullptr;
    QLineEdit* m_locator = nullptr;
    QCheckBox* m_sat_modalita = nullptr;
    QWidget* m_pannello_sat = nullptr;
    QComboBox* m_sat_mode = nullptr;
    QComboBox* m_band_rx = nullptr;
    QLineEdit* m_freq_rx = nullptr;
};

} // namespace ludrano
