#include "gui/qso_table_model.h"

namespace ludrano {

QsoTableModel::QsoTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void QsoTableModel::set_colonne(QList<Colonna> colonne)
{
    beginResetModel();
    m_colonne = std::move(colonne);
    endResetModel();
}

void QsoTableModel::reimposta(const QsoList* righe)
{
    beginResetModel();
    m_righe = righe ? *righe : QsoList();
    endResetModel();
}

int QsoTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int QsoTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_colonne.size());
}

QVariant QsoTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_righe.size())
        return {};
    return m_righe[index.row()]->get(m_colonne[index.column()].campo);
}

QVariant QsoTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section < m_colonne.size() ? QVariant(m_colonne[section].titolo) : QVariant();
    return section;
}

} // namespace ludrano
