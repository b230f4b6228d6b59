#pragma once

#include <QColor>
#include <QString>

namespace ludrano {

// Applies an appearance ("System", "Light" or "Dark"; anything else reads as "System")
// to the whole application: the Fusion style with our light or dark palette.
void applica_tema(const QString& tema);

// The name last given to applica_tema ("System" before any): the appearance in force.
QString tema_applicato();

// The window colour of the light or dark appearance: what most texts are drawn on.
QColor colore_finestra(bool dark);

// True when the appearance in force is dark (the application palette's window is dark).
bool tema_scuro();

} // namespace ludrano
