#pragma once
// The duplicate check window: finds contacts logged more than once in the whole log, lets
// the operator tick and delete the extra copies, and undoes its own deletions while open.

#include "core/duplicati.h"
#include "core/qso.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ludrano {

class LudranoApp;
class ModelloRigheDuplicati;

class DuplicatiDialog : public QDialog {
    Q_OBJECT

public:
    // Columns of the table; the first holds the tick, the last the delete mark.
    enum Colonna { ColSel = 0, ColGruppo, ColData, ColUtc, ColCall, ColBanda, ColModo, ColRstTx, ColRstRx, ColCountry,
                   ColElimina, NumColonne };

    DuplicatiDialog(QWidget* parent, LudranoApp* app_ref);

    // Searches the whole log again with the criteria as they stand. A large log is searched on a
    // worker thread, so the window stays live; its result is listed when it comes.
    void cerca();
    // From this many records the search leaves the UI thread.
    static constexpr qsizetype SOGLIA_RICERCA_IN_FONDO = 20000;
    // Called first on the worker of such a search; tests hold the search there.
    std::function<void()> prima_della_ricerca;
    // Ticks every row but the first of each group.
    void _seleziona_default();
    // Deletes the ticked rows after a question.
    void elimina_selezionati();
    // The delete mark of a row: the whole selection when the row is part of it, else the row.
    void _elimina_riga(int riga);
    // Takes back the last deletion of this window.
    void _undo();

    // The record shown on a row, and whether the row is ticked.
    QsoPtr qso_di_riga(int riga) const;
    bool spuntata(int riga) const;
    qsizetype passi_undo() const { return m_undo.size(); }
    const QList<duplicati::Gruppo>& gruppi_dup() const { return m_gruppi; }

    QCheckBox *chk_callsign = nullptr, *chk_data = nullptr, *chk_banda = nullptr, *chk_modo = nullptr,
              *chk_tolleranza = nullptr;
    QLineEdit* entry_tolleranza = nullptr;
    QLabel* lbl_risultato = nullptr;
    QTableView* tabella = nullptr;
    QPushButton *btn_cerca = nullptr, *btn_sel_tranne = nullptr, *btn_elimina = nullptr, *btn_annulla = nullptr,
                *btn_chiudi = nullptr;

    // Every way of closing ends here; the main grid gets its own style back first.
    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // A press of the first button on a cell: true when it was the tick or the delete column.
    bool _on_click_tree(const QPoint& pos);
    void imposta_spunta(int riga, bool si);
    void mostra_risultato(const QString& testo, const char* colore);
    // Snapshot, removal from the log, the view and the export queue, and the grid redraw;
    // the number of records removed. None of them in the log: says so and changes nothing.
    qsizetype elimina(const QsoList& qsos);
    // Back to the state of a window just opened: no rows, no undo steps.
    void ricomincia();
    // Lists the groups of a search.
    void mostra_gruppi(QList<duplicati::Gruppo> gruppi);

    LudranoApp* m_app;
    QList<duplicati::Gruppo> m_gruppi;
    ModelloRigheDuplicati* m_modello = nullptr;
    QList<duplicati::Passo> m_undo; // the same steps as the main window's undo
    bool m_tema_ripristinato = false;
    // Renewed by every search and by a replaced log: a late result of an older one is dropped.
    quint64 m_ricerca = 0;
};

} // namespace ludrano
