#pragma once
// The rig's mode diagnostics, opened from the DX cluster's options: reads OmniRig's raw mode
// word and its configuration, so the operator can check how the rig's modes are recognised.

#include <QWidget>

class QPlainTextEdit;

namespace ludrano {

class OmniRigControl;

class DiagnosticaModiWindow : public QWidget {
    Q_OBJECT

public:
    DiagnosticaModiWindow(QWidget* parent, OmniRigControl* omni);

    // The Read button: one line with the mode word, frequency, mode and status.
    void leggi();
    // The configuration button: OmniRig's .ini diagnostics.
    void leggi_ini();

    QPlainTextEdit* testo = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void aggiungi(const QString& righe);

    OmniRigControl* m_omni;
};

} // namespace ludrano
