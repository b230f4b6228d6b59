#pragma once
// Keyboard shortcuts that must work in every window of the program, modal dialogs
// included (Qt's own application shortcuts stay silent under a modal dialog), and the
// main window's Ctrl+Z, which must also reach it from inside a text entry. A key that puts
// another log in place of the one on screen does nothing while a modal dialog or question
// is open: such a window may hold rows, columns or records of the log under it. Nor does a
// key that opens a modeless window: under a modal one it could take no input, and what is
// typed would land in the modal window's fields.

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace ludrano {

class Scorciatoie : public QObject {
public:
    // Installs itself on the application; main is the main window.
    explicit Scorciatoie(QWidget* main);
    ~Scorciatoie() override;

    // A key for every window, or only while the focus is inside the main window.
    void aggiungi(const QKeySequence& tasto, std::function<void()> comando, bool solo_finestra_principale = false);
    // A key for every window whose command replaces or reopens the log, or opens a modeless
    // window: silent (and kept from the window in front) while a modal dialog or question is open.
    void aggiungi_fuori_dai_modali(const QKeySequence& tasto, std::function<void()> comando);
    void svuota() { m_voci.clear(); }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    struct Voce {
        QKeySequence tasto;
        std::function<void()> comando;
        bool solo_principale;
        bool muto_sotto_modale = false;
    };
    QPointer<QWidget> m_main;
    std::vector<Voce> m_voci;
};

} // namespace ludrano
