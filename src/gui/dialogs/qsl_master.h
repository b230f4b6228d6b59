#pragma once
// The QSL label window: the operator ticks the contacts that get address labels, narrows
// the grid with a date and callsign filter, thins the selection with smart filters, picks a
// label sheet format, prints the labels and marks the printed callsigns as QSL sent.
//
// It works on its own copy of the record references it was given, so contacts appended to
// the log and re-sorts of the log while it is open change neither its rows nor its
// selection; marks are written on the records themselves.

#include "core/aspetto_report.h"
#include "core/formati_qsl.h"
#include "core/qso.h"

#include <QDialog>
#include <QHash>

#include <QPointer>

#include <memory>
#include <optional>
#include <set>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace ludrano {

namespace net {
class RicercaManagerBatch;
struct RigaManager;
}
class ProgressoManagerDialog;
class ProgressoPdfDialog;

class LudranoApp;
class RigheQslModel;

class QSLMasterDialog : public QDialog {
    Q_OBJECT

public:
    QSLMasterDialog(LudranoApp* parent, const QsoList& qsos, const QString& stazione, MappaColori colori_pdf);

    // --- state ---
    QsoList qsos_tutti;                 // the window's contacts; a contact is its position here
    std::set<int> _selected;            // positions, hidden ones included
    QsoList _qso_filtrati;              // the view, in qsos_tutti order
    QHash<const Qso*, int> _idx_map;    // record -> position
    std::optional<int> _last_clicked_idx;
    bool _modifiche_pendenti = false;   // marks printed and not yet saved
    QString stazione;
    MappaColori colori_pdf;
    LudranoApp* app_ref;
    FormatiQsl FORMATI;                 // this window's formats: custom rows first
    QString var_gap_v = QStringLiteral("0.0");

    // --- widgets ---
    QLineEdit *entry_da = nullptr, *entry_a = nullptr, *entry_call = nullptr;
    QComboBox* _menu_formato = nullptr;
    QLineEdit *entry_margin_top = nullptr, *entry_margin_left = nullptr;
    QCheckBox *chk_border = nullptr, *chk_lotw = nullptr, *chk_country = nullptr, *chk_raggruppa = nullptr,
              *chk_colori = nullptr;
    QCheckBox *smart_lotw = nullptr, *smart_eqsl = nullptr, *smart_digi = nullptr, *smart_vhf = nullptr,
              *smart_non_spediti = nullptr;
    QLabel *lbl_count = nullptr, *lbl_memoria = nullptr;
    // Shown once the log is no longer what the window took at its opening.
    QLabel* lbl_log_cambiato = nullptr;
    QTableView* tree = nullptr;
    QLineEdit *entry_msg = nullptr, *entry_offset = nullptr;
    QPushButton* btn_manager = nullptr;

    // --- the grid and its counters ---
    void _popola();
    void _aggiorna_count();
    void _aggiorna_lbl_memoria();
    // The position shown on a grid row.
    int posizione_riga(int riga) const;
    bool selezionato(int pos) const { return _selected.count(pos) > 0; }
    // The selected contacts, in position order.
    QsoList selezionati() const;

    // --- formats ---
    FormatoEtichetta _formato_attivo() const;
    void _on_formato_cambiato(const QString& valore);
    void _apri_formato_custom();
    // The custom format dialog over this window, not yet shown; the caller owns it.
    QDialog* crea_formato_custom();
    void _reset_margini();
    // Stores a custom format in the window's table, makes it active and writes the file.
    void aggiungi_formato(const QString& nome, const FormatoEtichetta& f);

    // --- filters and selection ---
    void _applica_filtri();
    void _reset_filtri();
    void _applica_smart();
    void _toggle_click(int riga);
    void _shift_click(int riga);
    void _sel_tutti();
    void _sel_nessuno();
    void _inverti();
    void _sel_non_sent();
    void _reset_qsl_sent();

    // --- printing, saving and closing ---
    // The label PDF of the ticked contacts: laid out and written on a worker, with a progress
    // window and its Cancel, while this window stays in use; the printed callsigns are marked
    // once the whole file is written. One print at a time: a second request raises the
    // progress window of the one under way. Closing this window stops it, leaving no file.
    void _genera();
    bool stampa_in_corso() const { return m_stampa != nullptr; }
    // The progress window of the print under way.
    ProgressoPdfDialog* progresso_stampa() const;
    void _aggiorna_sent();
    void _chiudi();

    // --- batch QSL-manager look-up of the ticked contacts without a manager ---
    using CallAIdx = QList<std::pair<QString, QList<int>>>;
    using RisultatiManager = QList<std::pair<QString, std::optional<net::RigaManager>>>;
    void _cerca_manager_selezionati();
    // `falliti` of the results are failed look-ups; `fermata`: Cancel ended the run.
    void _mostra_risultati_manager_master(const RisultatiManager& risultati, const CallAIdx& call_a_idx,
                                          int falliti = 0, bool fermata = false);
    QPointer<ProgressoManagerDialog> _progresso_manager;
    QPointer<QDialog> _revisione_manager;

    ~QSLMasterDialog() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The print under way: its build, its confirmed write and what it marks once written.
    struct Stampa;
    // Once the build has ended, its outcome: the marks and the boxes.
    void _fine_stampa();
    // The window goes with its print under way: the build is told to stop and left to end.
    void _lascia_stampa();

    void costruisci();
    void riempi_menu_formati(const QString& primo);
    void aggiorna_righe(const QList<int>& posizioni);
    int conta_inviati_selezionati() const;

    RigheQslModel* m_model = nullptr;
    QTimer* m_timer_count = nullptr;
    QString m_testo_count;
    bool m_chiuso = false;
    std::unique_ptr<net::RicercaManagerBatch> m_ricerca_manager;
    std::unique_ptr<Stampa> m_stampa;
};

} // namespace ludrano
