#include "platform/suono.h"

#include <utility>

namespace ludrano::platform {

namespace {
std::function<bool()>& sostituto()
{
    static std::function<bool()> f;
    return f;
}
} // namespace

bool suona_avviso()
{
    if (sostituto())
        return sostituto()();
    // Named system sounds exist only on Windows, which this build does not target.
    return false;
}

void imposta_suono(std::function<bool()> suono)
{
    sostituto() = std::move(suono);
}

} // namespace ludrano::platform
