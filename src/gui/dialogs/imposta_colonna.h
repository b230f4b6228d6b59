#pragma once
// The set-column dialog: one field and one value for every contact of the log, after a
// confirmation.

#include "core/qso.h"

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QLineEdit;

namespace ludrano {

class ImpostaColonnaDialog : public QDialog {
    Q_OBJECT

public:
    // `_COLONNA_CAMPI_DISPONIBILI`: the fields offered, in their order.
    static const std::array<const char*, 36> CAMPI;

    // `log`: the log the value goes into, counted by the confirmation as it is when asked (it
    // may grow while the dialog is open); it outlives the dialog.
    ImpostaColonnaDialog(QWidget* parent, const QsoList& log);

    // After an accepted run: the field (lower case) and the value (trimmed, may be empty), and
    // the contacts the confirmation counted (the value goes into those alone: a contact that
    // arrived while the question was up is not among them).
    QString campo() const;
    QString valore() const;
    const QsoList& contati() const { return m_contati; }
    // The button: asks, and closes on yes.
    void applica();

private:
    const QsoList* m_log;
    QsoList m_contati;
    QComboBox* m_campo;
    QLineEdit* m_valore;
};

} // namespace ludrano
