#pragma once
// The export queue's review window: one row per queued contact in tick order, each with a
// remove button, and the queue's export menu, empty and close buttons.

#include <QDialog>

class QVBoxLayout;

namespace ludrano {

class LudranoApp;

class CodaExportDialog : public QDialog {
    Q_OBJECT

public:
    explicit CodaExportDialog(LudranoApp* app);

    // Rebuilds the list from the queue; an empty queue closes the window.
    void ricostruisci();

private:
    LudranoApp* m_app;
    QVBoxLayout* m_righe = nullptr;
};

} // namespace ludrano
