#pragma once
// The progress window of a PDF build: step text, bar and percentage. It stays up, on top and
// modal, until the build closes it with chiudi(): the close button and Esc do nothing.

#include <QDialog>
// Full types: the bar and the labels are public, and their users read them.
#include <QLabel>
#include <QProgressBar>

namespace ludrano {

class ProgressoPdfDialog : public QDialog {
    Q_OBJECT

public:
    ProgressoPdfDialog(QWidget* parent, const QString& titolo);

    QLabel* _progress_lbl = nullptr;       // step text
    QProgressBar* _progress_bar = nullptr; // 0..1 shown as 0..kScala
    QLabel* _progress_pct = nullptr;       // "NN%"

    // Bar to valore (clamped to 0..1), the step text, the whole percentage; painted at once.
    void aggiorna(double valore, const QString& testo);
    double valore() const { return m_valore; }
    // The one way to close it.
    void chiudi();

    // Esc: the build is not cancellable.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    static constexpr int kScala = 1000;
    double m_valore = 0.0;
};

} // namespace ludrano
