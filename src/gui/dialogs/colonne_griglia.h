#pragma once
// The grid columns window: the order of the main grid's columns and which of them show.

#include <QDialog>
#include <QSet>
#include <QStringList>

class QVBoxLayout;

namespace ludrano {

class ColonneGrigliaDialog : public QDialog {
    Q_OBJECT

public:
    // Starts from the grid's order (every column id) and its hidden set.
    ColonneGrigliaDialog(QWidget* parent, const QStringList& ordine, const QSet<QString>& nascoste);

    const QStringList& ordine() const { return m_ordine; }
    // The hidden set Apply stores: the unticked ids in working order, never "n".
    QStringList nascoste() const;
    // Swaps the row with the one above (-1) or below (+1); nothing at either end.
    void sposta(int riga, int passo);
    // A tick belongs to its column id, so it follows the column when rows move.
    void spunta(const QString& id, bool mostrata);

signals:
    // Apply was pressed; the opener stores and applies the choice, then accepts.
    void applica_richiesto();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void disegna();

    QStringList m_ordine;
    QSet<QString> m_nascoste; // unticked ids
    QVBoxLayout* m_righe = nullptr;
};

} // namespace ludrano
