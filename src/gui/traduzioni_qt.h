#pragma once
// Qt's own texts (message-box buttons, file dialogs, context menus of the edit fields) in
// the program's language, from the catalogues the system installs with Qt.

#include <QString>

namespace ludrano {

// Installs Qt's catalogue for "IT" or "EN" in place of the one installed before; English
// needs none. False when the catalogue is not on this system (Qt's texts stay English).
bool carica_traduzioni_qt(const QString& lingua);

} // namespace ludrano
