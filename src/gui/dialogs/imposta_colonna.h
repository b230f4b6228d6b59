#pragma once
// The set-column dialog: one field and one value for every contact of the log, after a
// confirmation.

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

    // `n_qso`: the log's size, named in the confirmation.
    ImpostaColonnaDialog(QWidget* parent, qsizetype n_qso);

    // After an accepted run: the field (lower case) and the value (trimmed, may be empty).
    QString campo() const;
    QString valore() const;
    // The button: asks, and closes on yes.
    void applica();

private:
    qsizetype m_n;
    QComboBox* m_campo;
    QLineEdit* m_valore;
};

} // namespace ludrano
