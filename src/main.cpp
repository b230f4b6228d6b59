#include "config.h"
#include "core/avvio_profilo.h"
#include "core/cartelle_private.h"
#include "gui/main_window.h"
#include "gui/tema.h"
#include "gui/traduzioni_qt.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ADIF VEK"));
    // A run that was killed may have left a copy of a logbook in the temporary folder.
    ludrano::rimuovi_cartelle_orfane();
    // The appearance comes from the default station profile before any window exists.
    ludrano::applica_tema(ludrano::tema_iniziale(QDir::homePath()));
    // Qt's own dialogs speak the starting language; a later switch loads its catalogue.
    ludrano::carica_traduzioni_qt(ludrano::lingua());
    return ludrano::esegui_fino_alla_chiusura(new ludrano::LudranoApp);
}
