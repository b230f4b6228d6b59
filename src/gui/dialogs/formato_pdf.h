#pragma once
// The PDF page format window: "A4" or "US Letter", taking effect at once.

#include <QDialog>

class QComboBox;

namespace ludrano {

class FormatoPdfDialog : public QDialog {
    Q_OBJECT

public:
    FormatoPdfDialog(QWidget* parent, const QString& formato);
    QString formato() const;

signals:
    // Each new choice, as it is made; the opener stores it.
    void formato_cambiato(const QString& formato);

private:
    QComboBox* m_scelta = nullptr;
};

} // namespace ludrano
