#pragma once
// The recent-files window: one row per path, newest first, each with an Open button.

#include <QDialog>
#include <QStringList>

#include <optional>

namespace ludrano {

class StoricoDialog : public QDialog {
    Q_OBJECT

public:
    // The paths to list (those that still exist), newest first.
    StoricoDialog(QWidget* parent, const QStringList& percorsi);

    // The path whose Open button closed the window; nothing when it closed otherwise.
    const std::optional<QString>& scelta() const { return m_scelta; }
    void apri(const QString& path);

private:
    std::optional<QString> m_scelta;
};

} // namespace ludrano
