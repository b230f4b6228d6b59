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
    if (!m_righe.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kNumColonne - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

void QsoTableModel::segna_coda(int id, bool in_coda)
{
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
    if (m_ordinato)
        return tag_posizione(riga);
    const int id = m_ordine[riga];
    return tag_riga(*m_righe[id], id, m_colora);
}

int QsoTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_ordine.size());
}

int QsoTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kNumColonne;
}

QVariant QsoTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_ordine.size()))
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
