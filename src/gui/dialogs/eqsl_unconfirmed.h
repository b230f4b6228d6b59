#pragma once
// The review of eQSL records that match no contact: SWL reports, pre-marked, go to the SWL
// side log swl_log.adi; the other records can be saved to a file of their own; the side log
// can be uploaded to eQSL on a worker thread, behind a progress window whose Cancel ends the
// request (closing this window ends it too). Nothing in the open log changes.
//
// A review may hold 300,000 rows: they are reduced and marked on a worker while the log's index
// is read here in slices between turns of the event loop, and the table reads them lazily; the
// saves write on a worker. The window stays live throughout.

#include "core/qso.h"
#include "gui/lavoro_rete.h"
#include "gui/lavoro_staccato.h"
#include "gui/main_window.h"

#include <QDialog>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ludrano {

struct SorveglianzaScrittura;
class ScritturaAnnunciata;

class LudranoApp;

class EqslUnconfirmedDialog : public QDialog {
    Q_OBJECT

public:
    enum Colonna { ColSwl = 0, ColCall, ColData, ColUtc, ColBanda, ColModo, ColTipo, NumColonne };

    EqslUnconfirmedDialog(LudranoApp* parent, const QsoList& qsos_unconf, const QString& eq_user,
                          const QString& eq_pass);
    ~EqslUnconfirmedDialog() override;

    QsoList _swl_selezionati() const;
    QsoList _altri_selezionati() const;
    // The actions; they wait (do nothing) until the rows are shown and while a save of this
    // window is under way.
    void _salva_swl();
    void _salva_non_swl();
    void _upload_swl_log_eqsl();
    // Flips the SWL mark of a row.
    void segna(int riga);
    static bool _is_swl_call(const QString& callsign);

    // The rows are built and shown: the actions work on the whole list.
    bool pronta() const { return m_pronta; }
    // A save of this window is being prepared or written.
    bool in_salvataggio() const { return m_salvataggi > 0; }
    // Runs on the worker before it builds the rows of a window (tests hold it there); a window
    // closed meanwhile leaves the build to end there.
    static inline std::function<void()> passo_righe;
    // Runs on the worker before the SWL save checks its marked rows against the log.
    static inline std::function<void()> passo_controllo_swl;

    QTableView* tabella = nullptr;
    QLabel* lbl_titolo = nullptr;
    QLineEdit* entry_path = nullptr;
    QLabel* lbl_conteggi = nullptr;
    QPointer<QDialog> progresso_upload;
    // The side log's default path: beside the open log, else in the home folder.
    QString path_default() const;

    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    class Modello;
    // The review keys (date, band, mode[:4]) of the log's records: those with a date and a band,
    // and the others.
    struct ChiaviLog {
        QSet<QString> complete, incomplete;
    };
    struct Indicizzazione;
    // Reads the log's keys as the log is now, a slice per turn of the event loop (the first at
    // once), then hands them to `poi`.
    void leggi_chiavi_log(std::function<void(ChiaviLog)> poi);
    void leggi_avanti(std::shared_ptr<Indicizzazione> s);
    void mostra_se_pronta();
    void aggiorna_pulsanti();
    void aggiorna_conteggi();
    void fine_salvataggio();
    // The SWL save once its marked rows were checked against the log (`senza`: the calls of
    // those with no contact): the questions, then the write.
    void salva_swl_controllati(const QsoList& swl, const QStringList& senza);
    // Writes the confirmed write on a worker through `scrivi`, then says what was written
    // ("%1 <cosa> salvati in").
    void scrivi_in_sottofondo(LudranoApp::ScritturaConfermata conferma,
                              std::function<int(const SorveglianzaScrittura&)> scrivi, const QString& cosa);
    QString path_scelto() const;
    QString testo(int riga, int colonna) const;
    QColor colore(int riga) const;

    LudranoApp* app_ref;
    Modello* m_modello = nullptr;
    QList<QPushButton*> m_azioni;
    QPointer<LavoroStaccato> m_costruzione; // the rows being built
    // The SWL save's check of the marked rows; a window closed meanwhile leaves it to stop on
    // its own (it holds only the rows and the keys it was handed).
    LavoroRete m_controllo_swl{LavoroRete::AllaFine::Lascia};
    QsoList m_righe;
    std::vector<bool> m_swl;
    qsizetype m_num_swl = 0;
    ChiaviLog m_chiavi;
    bool m_righe_pronte = false, m_chiavi_pronte = false, m_pronta = false;
    int m_salvataggi = 0;
    // The SWL save from its click to the start of its write: closing waits for it.
    std::unique_ptr<ScritturaAnnunciata> m_annuncio_swl;
    QString m_user, m_pass;
    bool m_tema_ripristinato = false;
};

} // namespace ludrano
