#pragma once
// The preview window of the smart ADIF import: what the file holds, the import mode and
// the duplicate skipping. It only shows figures and returns the operator's choices; the
// caller applies the import when importa() arrives.

#include "core/importazione.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace ludrano {

class AnteprimaImportDialog : public QDialog {
    Q_OBJECT

public:
    // nel_log: records in the log now; with an empty log only "replace" is offered.
    // Show it with open(): it is window-modal and the caller's method returns at once.
    AnteprimaImportDialog(const importazione::Anteprima& anteprima, const QString& nome_file, qsizetype nel_log,
                          QWidget* parent = nullptr);

    importazione::Opzioni scelte() const;

signals:
    // After the window has closed on the Import button. Cancel or closing emits nothing.
    void importa(ludrano::importazione::Opzioni scelte);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QRadioButton* m_aggiungi = nullptr; // absent with an empty log
    QRadioButton* m_sostituisci = nullptr;
    QCheckBox* m_salta_dup = nullptr;
};

} // namespace ludrano
