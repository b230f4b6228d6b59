/*
 * Shows a record list through a vector that maps each screen row to a row id, the record's index
 * in that list. The vector is the identity until ordina permutes it; reimposta restores it, and
 * inserisci extends it for lists still in their own order. The row count comes from the vector and
 * the cell contents from the list, so a difference in their sizes marks the time after
 * lascia_righe, when data returns nothing. Whatever changes the vector does so between the begin
 * and end calls of Qt's model protocol, which keeps the view in step.
 */
#include "gui/qso_table_model.h"

#include <QBrush>

#include <numeric>

namespace ludrano {

using namespace griglia;

QsoTableModel::QsoTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void QsoTableModel::reimposta(const QsoList& righe, const QsoList& coda, bool colora_righe)
{
    beginResetModel();
    m_righe = righe;
    m_ordine.resize(m_righe.size());
    std::iota(m_ordine.begin(), m_ordine.end(), 0);
    m_coda.clear();
    for (const QsoPtr& q : coda)
        m_coda.insert(q.get());
    m_colora = colora_righe;
    m_ordinato = false;
    endResetModel();
}

void QsoTableModel::imposta_scuro(bool scuro)
{
    m_scuro = scuro;
    // With no rows the last index would be row -1, so nothing is signalled.
    if (!m_righe.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kNumColonne - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

void QsoTableModel::segna_coda(int id, bool in_coda)
{
    // This also turns the call away while the list is released, as its size is then 0.
    if (id < 0 || id >= m_righe.size())
        return;
    if (in_coda)
        m_coda.insert(m_righe[id].get());
    else
        m_coda.remove(m_righe[id].get());
    const int r = riga_di(id);
    if (r >= 0)
        emit dataChanged(index(r, 0), index(r, 0), {Qt::DisplayRole});
}

void QsoTableModel::aggiorna_coda(const QsoList& coda)
{
    m_coda.clear();
    for (const QsoPtr& q : coda)
        m_coda.insert(q.get());
    if (!m_righe.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
}

void QsoTableModel::ordina(int col, bool discendente)
{
    // The ids go in as they stand on screen, so a second sort starts from the result of the first.
    // The list must not be released here: each id is looked up in it.
    QList<int> ids(m_ordine.begin(), m_ordine.end());
    QStringList testi;
    testi.reserve(ids.size());
    for (int id : ids)
        testi << testo_ordinamento(*m_righe[id], col, id, in_coda(id));
    const QString cid = QString::fromLatin1(COLONNE_DEF[col].id);
    const QList<int> nuovo = ordina_righe(ids, testi, discendente, cid == u"data" || cid == u"utc");
    beginResetModel();
    m_ordine.assign(nuovo.begin(), nuovo.end());
    m_ordinato = true;
    endResetModel();
}

bool QsoTableModel::mostra_in_ordine(const QsoList& lista) const
{
    // Lists sharing one buffer are told equal by pointer and size alone; others are compared
    // element by element.
    return !m_ordinato && (m_righe.constData() == lista.constData() ? m_righe.size() == lista.size() : m_righe == lista);
}

void QsoTableModel::inserisci(const QsoList& righe, const std::vector<qsizetype>& posizioni)
{
    if (posizioni.empty()) {
        // With nothing added, this still takes back a list let go by lascia_righe; the order
        // already fits it.
        m_righe = righe;
        return;
    }
    // Counts the runs of adjacent positions: {0, 1, 2, 7} gives 2, since only 7 does not follow
    // its predecessor.
    std::size_t passi = 1;
    for (std::size_t i = 1; i < posizioni.size(); ++i)
        passi += posizioni[i] != posizioni[i - 1] + 1;
    if (passi > 32) {
        // Each step moves the rows after it: a burst scattered over the log is shown afresh.
        beginResetModel();
        m_righe = righe;
        m_ordine.resize(m_righe.size());
        std::iota(m_ordine.begin(), m_ordine.end(), 0);
        endResetModel();
        return;
    }
    if (passi > 1 && lasciate()) {
        // The steps go through the rows as they were: those of `righe` but the new ones.
        QsoList prima;
        prima.reserve(righe.size() - qsizetype(posizioni.size()));
        // Positions ascend, so one cursor is enough: with six rows and positions {1, 4}, rows 0,
        // 2, 3 and 5 are kept.
        std::size_t k = 0;
        for (qsizetype i = 0; i < righe.size(); ++i)
            if (k < posizioni.size() && posizioni[k] == i)
                ++k;
            else
                prima.append(righe[i]);
        m_righe = std::move(prima);
    }
    // Runs of adjacent positions go in one step each.
    for (std::size_t i = 0; i < posizioni.size();) {
        std::size_t j = i + 1;
        while (j < posizioni.size() && posizioni[j] == posizioni[j - 1] + 1)
            ++j;
        // Positions refer to the finished list, so runs must go in from the lowest up. With A B C
        // becoming x A B y C, positions are {0, 3}: x goes in at 0, and then 3 is the right place
        // for y.
        const int prima = static_cast<int>(posizioni[i]);
        const int ultima = static_cast<int>(posizioni[j - 1]);
        beginInsertRows({}, prima, ultima);
        if (passi == 1)
            m_righe = righe; // the shown list itself, without a copy of its own
        else
            for (int r = prima; r <= ultima; ++r)
                m_righe.insert(r, righe[r]);
        // Ids are list positions, so an insertion renumbers the records after it and the identity
        // only grows at its end.
        const std::size_t n = m_ordine.size();
        m_ordine.resize(n + std::size_t(ultima - prima + 1));
        std::iota(m_ordine.begin() + std::ptrdiff_t(n), m_ordine.end(), int(n)); // rows in id order
        endInsertRows();
        i = j;
    }
    // After several steps the model holds a list of its own; sharing the caller's again frees it
    // and lets mostra_in_ordine compare by pointer.
    m_righe = righe;
    // A row's stripe and number follow its position.
    const int dopo = static_cast<int>(posizioni.front()) + 1;
    if (dopo < rowCount())
        emit dataChanged(index(dopo, 0), index(rowCount() - 1, kNumColonne - 1));
}

int QsoTableModel::riga_di(int id) const
{
    if (!m_ordinato) // rows are still in id order
        return id >= 0 && id < static_cast<int>(m_ordine.size()) ? id : -1;
    for (std::size_t r = 0; r < m_ordine.size(); ++r)
        if (m_ordine[r] == id)
            return static_cast<int>(r);
    return -1;
}

Tag QsoTableModel::tag(int riga) const
{
    // While the list is released there is no record to look at, so the tag comes from the
    // position, as after a sort.
    if (m_ordinato || lasciate())
        return tag_posizione(riga);
    const int id = m_ordine[riga];
    return tag_riga(*m_righe[id], id, m_colora);
}

int QsoTableModel::rowCount(const QModelIndex& parent) const
{
    // Counts the order, not the list, so the view keeps its rows while the list is released.
    return parent.isValid() ? 0 : static_cast<int>(m_ordine.size());
}

int QsoTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kNumColonne;
}

QVariant QsoTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_ordine.size()) || lasciate())
        return {};
    const int id = m_ordine[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return testo_cella(*m_righe[id], index.column(), id, in_coda(id));
    case Qt::TextAlignmentRole:
        return static_cast<int>(COLONNE_DEF[index.column()].allinea == Allinea::Centro ? Qt::AlignCenter
                                                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QBrush(colori_tag(tag(index.row()), m_scuro).sfondo);
    case Qt::ForegroundRole: {
        const QColor c = colori_tag(tag(index.row()), m_scuro).testo;
        // A tag without a text colour of its own takes the grid palette's.
        return c.isValid() ? QVariant(QBrush(c)) : QVariant(QBrush(palette_griglia(m_scuro).testo));
    }
    case RuoloIdRiga:
        return id;
    case RuoloTag:
        return static_cast<int>(tag(index.row()));
    default:
        return {};
    }
}

QVariant QsoTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= kNumColonne)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(COLONNE_DEF[section].titolo);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignCenter);
    return {};
}

} // namespace ludrano
