// The profiles manager, over the main window.

#include "gui/main_window.h"

#include "gui/dialogs/gestione_profili.h"

namespace ludrano {

void LudranoApp::apri_gestione_profili()
{
    GestioneProfiliDialog d(*this);
    d.exec();
}

} // namespace ludrano
