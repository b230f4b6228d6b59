#pragma once
// Start-up look-ups and splash arithmetic, free of any window.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace ludrano::avvio {

// Folders searched for the icon and the splash image, in order, empty and repeated ones dropped.
QStringList cartelle_ricerca(const QStringList& candidate);

// First existing icon: folder, then sub-folder (none, assets, resources), then name.
std::optional<QString> trova_icona(const QStringList& cartelle);
// First existing splash image: folder, then name, then sub-folder (none, assets, resources).
std::optional<QString> trova_immagine_splash(const QStringList& cartelle);

// The splash window for an image: scaled by min(60% of the screen per side, 1), whole
// pixels, centred.
QRect geometria_splash(const QSize& schermo, const QSize& immagine);
// The banner without an image: 420 x 260, centred.
QRect geometria_banner(const QSize& schermo);
// Milliseconds to wait before the fade-out, so the splash stays at least minimo_ms.
int attesa_prima_dissolvenza(qint64 trascorsi_ms, int minimo_ms = 2500);

} // namespace ludrano::avvio
