#pragma once
// The main grid's model over the active list. A row's id is the record's position in the
// active list at the last refresh; a heading sort only changes the order on screen. Cells
// are computed when the view asks for them.

#include "core/griglia.h"
#include "core/qso.h"

#include <QAbstractTableModel>
#include <QSet>

#include <vector>

namespace ludrano {

class QsoTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int RuoloIdRiga = Qt::UserRole + 1;
    static constexpr int RuoloTag = Qt::UserRole + 2;

    explicit QsoTableModel(QObject* parent = nullptr);

    // Shows the list from scratch, in its own order, with the queue's records marked.
    void reimposta(const QsoList& righe, const QsoList& coda, bool colora_righe);
    void imposta_scuro(bool scuro);
    // Marks or unmarks one row's record as queued (its `n` cell), or takes the whole queue.
    void segna_coda(int id, bool in_coda);
    void aggiorna_coda(const QsoList& coda);
    // Sorts the rows on screen by a column (stable); rows are then striped by position.
    void ordina(int col, bool discendente);

    // True when the rows on screen are `lista` as it stands, in its own order (no heading
    // sort since the last refresh).
    bool mostra_in_ordine(const QsoList& lista) const;
    // Takes the rows that `righe` (the shown list with some records added) holds at
    // `posizioni` (ascending), without a refresh of the others; the rows after them move on.
    // Only while mostra_in_ordine held for the list before the additions.
    void inserisci(const QsoList& righe, const std::vector<qsizetype>& posizioni);
    // Lets go of the shown list until the next inserisci() or reimposta(): the caller is about
    // to insert into that same list, which a second holder would make it copy whole. The
    // rows read as empty meanwhile.
    void lascia_righe() { m_righe = QsoList(); }

    int id_riga(int riga_schermo) const { return m_ordine[riga_schermo]; }
    // Screen row of a row id, or -1.
    int riga_di(int id) const;
    const QsoPtr& record(int id) const { return m_righe[id]; }
    griglia::Tag tag(int riga_schermo) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    bool in_coda(int id) const { return m_coda.contains(m_righe[id].get()); }
    bool lasciate() const { return static_cast<std::size_t>(m_righe.size()) != m_ordine.size(); }

    QsoList m_righe;          // the active list at the last refresh (pointers only)
    std::vector<int> m_ordine; // screen row -> row id
    QSet<const Qso*> m_coda;
    bool m_colora = true;
    bool m_ordinato = false;   // after a sort, rows are striped by screen position
    bool m_scuro = false;
};

} // namespace ludrano
