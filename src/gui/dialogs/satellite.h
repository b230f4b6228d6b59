#pragma once
// The satellite dashboard: a world map with the chosen satellite's sub-point and footprint,
// refreshed every 5 s, and the next passes over the station. Its texts are fixed Italian.

#include "gui/lavoro_rete.h"
#include "net/scarica_tle.h"
#include "radio/satellite.h"

#include <QDialog>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;

namespace ludrano {

class MappaSatellite;

// What the dashboard reads of the main window; every part may be missing.
struct ContestoSatelliti {
    // The active station profile, or nothing when none is active.
    std::function<std::optional<nlohmann::ordered_json>()> profilo_attivo;
    // The sidebar's operator details.
    std::function<QString()> entry_details;
    // Where the element sets come from (tests point them at a local server).
    satellite::FontiTle fonti;
};

class SatellitiDialog : public QDialog {
    Q_OBJECT

public:
    static QString CACHE_DIR();
    static constexpr int INTERVALLO_LIVE_MS = 5000;
    // The trace file in the home folder, one line per step of the construction.
    static void _LOG(const QString& riga);

    SatellitiDialog(QWidget* parent, ContestoSatelliti app_ref);
    ~SatellitiDialog() override;

    // Timers, shortened by tests.
    int intervallo_live_ms = INTERVALLO_LIVE_MS;
    int ritardo_avvio_ms = 200;

    satellite::InsiemeSatelliti _sats;
    QList<satellite::Passaggio> _passaggi;
    QSet<QString> _selezionati;
    std::optional<QString> _sat_corrente;
    bool _live_on = false;
    int tick_live = 0; // refreshes done, for tests

    QLineEdit* var_loc = nullptr;
    QComboBox* var_ore = nullptr;
    QComboBox* var_elev = nullptr;
    QComboBox* var_sat = nullptr;
    QLabel* lbl_live = nullptr;
    QLabel* lbl_map = nullptr;
    QLabel* lbl_stato = nullptr;
    QTreeWidget* tree = nullptr;
    MappaSatellite* mappa = nullptr;

    QString _file_sel() const;
    QSet<QString> _carica_selezione() const;
    void _salva_selezione() const;
    QString _locatore_operatore() const;
    std::optional<std::pair<double, double>> _coord() const;

    void _carica_e_calcola();
    // The loader's result, on the UI thread.
    void _consegna(const satellite::InsiemeSatelliti& sats, const QString& stato);
    void _aggiorna_menu();
    void _calcola(const QString& stato = {});
    void _cambia_sat(const QString& nome);
    void _avvia_live();
    void _aggiorna_live();
    void _apri_selezione();
    void _chiudi();
    void _disegna_base();

    // The outline cut where it crosses the date line: segments of (longitude, latitude).
    static QList<QList<QPointF>> _spezza(const QList<std::pair<double, double>>& anello);

    // The chooser while it is open.
    QPointer<QDialog> _dlg_sel;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void costruisci();
    void _stile_scuro();
    std::optional<QString> nome_attivo() const;

    ContestoSatelliti m_app;
    QTimer* m_live = nullptr;
    // The element download: on a worker, ended when the window closes.
    std::shared_ptr<net::HttpClient> m_http_tle;
    LavoroRete m_lavoro_tle;
};

} // namespace ludrano
