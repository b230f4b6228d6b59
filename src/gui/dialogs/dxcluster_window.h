#pragma once
// The DX cluster window: the link to a cluster node (server choice, connect, status, Send
// spot, raw commands) and the spots it receives, newest first, coloured by band, filtered by
// band, mode and callsign, with possible new DXCC marked and announced by a sound and a
// pop-up. Servers and options live in the active station profile, which the main window
// reads and writes for it.

#include "net/dxcluster.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace ludrano {

class ModelloSpot;
class RadioBackend;

// A row of the spot table: the spot and whether it is marked as a possible new DXCC.
struct RigaSpot {
    Spot spot;
    bool nuovo = false;
};

// What the window needs of the main window, filled in by it (and by tests).
struct ContestoCluster {
    // The active station profile as stored, or nothing when no profile is active or the
    // file has none of that name. Only its keys dxc_server_custom and dxc_opzioni are read.
    std::function<std::optional<nlohmann::ordered_json>()> leggi_profilo;
    // Sets these keys of the active profile through the profiles writer; the failure's text,
    // or empty (also when no profile is active and nothing was written).
    std::function<QString(const nlohmann::ordered_json& chiavi)> scrivi_profilo;
    // The login callsign: the active profile's callsign, else the station callsign field.
    std::function<QString()> callsign_login;
    // The callsigns of the whole loaded log, not of the filtered view.
    std::function<QStringList()> nominativi_log;

    // Optional hooks of the row actions: the active rig backend (or none), the Add-QSO
    // filler, and the rig's mode diagnostics.
    std::function<RadioBackend*()> radio;
    std::function<void(const Spot&)> aggiungi_qso;
    std::function<void()> diagnostica_modi;
};

// Delays of the cluster window and of its link; tests shorten them.
struct TempiFinestraCluster {
    int coda_ms = 400;
    int rialza_ms = 200;
    int toast_passo_ms = 25;
    int toast_sosta_ms = 3500;
    TempiCluster link;
};

class DXClusterWindow : public QWidget {
    Q_OBJECT

public:
    struct Server {
        QString etichetta;
        QString host;
        qint64 porta = 0;
        bool operator==(const Server&) const = default;
    };

    // The built-in cluster nodes, in list order; the first is selected when the window opens.
    static const QList<Server>& SERVERS();
    // The band filter boxes, in order: the cluster's 14 bands.
    static const QStringList& _BANDE_FILTRO();
    static constexpr int MAX_RIGHE = 500;

    DXClusterWindow(QWidget* parent, ContestoCluster app_ref, TempiFinestraCluster tempi = {});
    ~DXClusterWindow() override;

    // --- the link ---
    void _toggle_connessione();
    // Connects to the server selected now, with the login callsign (a warning without one).
    void _connetti();
    void _disconnetti();
    // The title-bar close: disconnect, then the window goes.
    void _chiudi();
    void _ui_stato(const StatoCluster& s);
    // The Send-spot dialog (shown modal, not waited for), or nothing when not connected.
    QDialog* _apri_invia_spot();
    // Checks and sends one spot; true when it went out (the dialog then closes).
    bool _invia_spot(const QString& call, const QString& freq, const QString& commento);
    void _invia_comando();

    // --- servers and options in the station profile ---
    QList<Server> _carica_server_custom() const;
    void _salva_server_custom();
    void _carica_opzioni();
    void _salva_opzioni();
    // The add-server dialog (shown modal, not waited for).
    QDialog* _aggiungi_server();
    // The add-server dialog's Save: true when the server was added (the dialog then closes).
    bool _salva_nuovo_server(const QString& nome, const QString& host, const QString& porta);
    // The options dialog (shown modal, not waited for); closing it saves the options.
    QDialog* _apri_menu_opzioni();

    // --- spots ---
    void _processa_coda();
    void _mostra_spot(const Spot& s);
    void _carica_dxcc_log();
    static QString _prefisso(const QString& call);
    static bool _match_call(const QString& call, const QString& pattern);
    void _notifica_dxcc_nuovo(const Spot& s, const QString& pfx);
    void _mostra_toast(const Spot& s, const QString& pfx);
    void _toggle_pausa();
    void _pulisci();

    // --- row actions for the rig and log hooks ---
    // The first selected row's spot.
    std::optional<Spot> spot_selezionato() const;
    void _qsy_da_spot();
    void _aggiungi_qso_da_spot();
    void _copia_call();
    // The same actions on a spot taken before (the first press of a double-click, the row a
    // menu was opened on), whatever rows came in on top since.
    void _qsy(const Spot& s);
    void _aggiungi_qso(const Spot& s);
    void _copia_call(const Spot& s);
    // The rig's mode diagnostics (the options dialog's button).
    void _diagnostica_modi();
    // The spot table's right-click menu at a point of its viewport: selects the row there
    // and returns the menu (Add QSO, QSY, copy callsign), not yet shown; none below the rows.
    QMenu* _menu_contestuale(const QPoint& pos);

    DxClusterLink& link() { return m_link; }

    CodaSpot _spot_queue;
    QList<Server> _server_custom;
    QList<Server> _tutti_server;

    bool _evidenzia_nuovi = false;
    bool _notifica_dxcc = true;
    bool _suono_dxcc = true;
    bool _auto_riconnetti = true;
    bool _qsy_al_doppioclick = false;
    bool _dig_come_usbd = true;
    bool _usa_bandplan = true;
    QString _filtro_modo = QStringLiteral("Tutti");
    QString _filtro_call;
    // Band -> ticked: the bands read from the profile first, then (once the options dialog
    // has been open) the others in _BANDE_FILTRO order.
    std::vector<std::pair<QString, bool>> _filtri_banda;

    QSet<QString> _dxcc_nel_log;
    QSet<QString> _dxcc_gia_notificati;
    int _n_spot = 0;
    bool _paused = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The spot table's presses: a double-click acts on the spot under the pointer at its first
    // press, also when new spots pushed the rows down before the second.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void crea_interfaccia();
    void _ricostruisci_server();
    void mostra_blocco(std::span<const Spot> spot);
    // Puts the rows on top of the table (the last of them first) without moving the rows the
    // operator aims at (gui/righe_in_cima.h); while the pointer rests on rows that could only
    // move, the new ones wait for it to leave.
    void metti_in_cima(std::vector<RigaSpot> righe);
    // The band filter: with no band ticked every band passes.
    bool banda_ammessa(const QString& banda, bool qualche_banda) const;
    void scrivi_profilo(const nlohmann::ordered_json& chiavi);
    void imposta_banda(const QString& banda, bool spuntata);
    void aggiorna_contatore();

    ContestoCluster m_app;
    TempiFinestraCluster m_tempi;
    DxClusterLink m_link;
    QTimer m_coda_timer;

    QComboBox* m_server = nullptr;
    QPushButton* m_btn_connetti = nullptr;
    QLabel* m_lbl_stato = nullptr;
    QPushButton* m_btn_pausa = nullptr;
    QTableView* m_tabella = nullptr;
    ModelloSpot* m_modello = nullptr;
    QLineEdit* m_comando = nullptr;
    QLabel* m_lbl_count = nullptr;
    bool m_mostrata = false;
    struct Premuto {
        QPersistentModelIndex riga; // follows the spot's row while rows come in on top
        Spot spot;
    };
    // The spot under the last two left presses on the table (none: a press below the rows),
    // and whether the button is down since the last of them.
    std::optional<Premuto> m_premuto, m_premuto_prima;
    bool m_tasto_giu = false;
    // Rows that came in while the pointer rested on a list with no room above it, oldest first.
    std::vector<RigaSpot> m_in_attesa;
};

} // namespace ludrano
