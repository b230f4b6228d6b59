#pragma once
// The toolbar customisation window: which buttons each group shows, and in what order.

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <array>

class QVBoxLayout;

namespace ludrano {

class PersonalizzaToolbarDialog : public QDialog {
    Q_OBJECT

public:
    struct Gruppo {
        QStringList ordine;     // every id, in the window's order
        QSet<QString> nascosti; // unticked ids
        QStringList visibili() const;
    };

    // Starts from each group's order and hidden set.
    PersonalizzaToolbarDialog(QWidget* parent, const std::array<Gruppo, 2>& iniziale);

    const std::array<Gruppo, 2>& scelta() const { return m_gruppi; }
    // Moves an id one place up (-1) or down (+1); nothing at either end.
    void sposta(int gruppo, int riga, int passo);
    void spunta(int gruppo, const QString& id, bool mostrato);

signals:
    // Apply was pressed; the opener stores and applies the choice, then accepts.
    void applica_richiesto();

private:
    void disegna(int gruppo);

    std::array<Gruppo, 2> m_gruppi;
    std::array<QVBoxLayout*, 2> m_righe{};
};

} // namespace ludrano
