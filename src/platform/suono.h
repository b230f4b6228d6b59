#pragma once
// The system's alert sound for a notable event, through one function that tests can replace.

#include <functional>

namespace ludrano::platform {

// Plays the system sound of the alias "SystemAsterisk" without waiting; false where the
// platform has no named system sounds (everything but Windows) or when it fails, so that
// the caller can fall back on the display's bell.
bool suona_avviso();
// Replaces the sound (an empty function restores the system one).
void imposta_suono(std::function<bool()> suono);

} // namespace ludrano::platform
