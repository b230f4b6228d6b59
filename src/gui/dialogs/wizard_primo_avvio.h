#pragma once
// The first-start wizard: the seven identity fields of the first station profile. It only
// collects them; Create is handled by the main window, Skip closes it.

#include <QDialog>

#include <array>

class QLineEdit;

namespace ludrano {

class WizardPrimoAvvio : public QDialog {
    Q_OBJECT

public:
    // The prefills are the callsign's and locator's starting texts (empty: none).
    WizardPrimoAvvio(QWidget* parent, const QString& prefill_call, const QString& prefill_loc);

    // The entries' texts as typed, in the order of CHIAVI_WIZARD.
    std::array<QString, 7> valori() const;

signals:
    void crea_richiesto();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::array<QLineEdit*, 7> m_campi{};
};

} // namespace ludrano
