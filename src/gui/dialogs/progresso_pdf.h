#pragma once
// The progress window of a PDF build: step text, bar and percentage. It stays up, on top and
// modal, until the build closes it with chiudi(). A build that can be cancelled gives it a
// Cancel button, which Esc and the close button press too; of one that cannot, they do nothing.

#include <QDialog>
// Full types: the bar and the labels are public, and their users read them.
#include <QLabel>
#include <QProgressBar>

#include <functional>

class QPushButton;

namespace ludrano {

class ProgressoPdfDialog : public QDialog {
    Q_OBJECT

public:
    // `ferma`, when given, asks the build to stop; the window stays up until the build ends.
    ProgressoPdfDialog(QWidget* parent, const QString& titolo, std::function<void()> ferma = {});

    QLabel* _progress_lbl = nullptr;       // step text
    QProgressBar* _progress_bar = nullptr; // 0..1 shown as 0..kScala
    QLabel* _progress_pct = nullptr;       // "NN%"
    QPushButton* btn_annulla = nullptr;    // only for a build that can be cancelled

    // Bar to valore (clamped to 0..1), the step text, the whole percentage; painted at once.
    // Once cancelled, the text keeps saying so.
    void aggiorna(double valore, const QString& testo);
    double valore() const { return m_valore; }
    bool annullato() const { return m_annullato; }
    // The one way to close it.
    void chiudi();

    // Esc: Cancel, where there is one.
    void reject() override { annulla(); }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void annulla();

    static constexpr int kScala = 1000;
    double m_valore = 0.0;
    std::function<void()> m_annulla;
    bool m_annullato = false;
};

} // namespace ludrano
