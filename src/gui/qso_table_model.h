#pragma once
// The grid's model over the active list: cells are read lazily from the records.

#include "core/qso.h"

#include <QAbstractTableModel>

namespace ludrano {

class QsoTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Colonna {
        QString titolo;
        FieldId campo;
    };

    explicit QsoTableModel(QObject* parent = nullptr);

    void set_colonne(QList<Colonna> colonne);
    // Shows this list (held by reference: the owner keeps it alive) from scratch.
    void reimposta(const QsoList* righe);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QList<Colonna> m_colonne;
    QsoList m_righe; // a copy of the pointers: the view never changes under a repaint
};

} // namespace ludrano
