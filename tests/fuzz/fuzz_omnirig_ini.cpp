// An OmniRig rig file on any bytes: only the known mode parameters come out, each once.

#include "radio/omnirig_diagnostica.h"
#include "fuzz_comune.h"

#include <QSet>

using namespace ludrano;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    static const QSet<QString> kNoti = {"pmCW_U", "pmCW_L", "pmSSB_U", "pmSSB_L",
                                        "pmDIG_U", "pmDIG_L", "pmAM", "pmFM"};
    QSet<QString> visti;
    for (const auto& [parametro, modo] : _modi_supportati_da_ini(fuzz::come_file(fuzz::byte(dati, n), ".ini"))) {
        fuzz::verifica(kNoti.contains(parametro), "an unknown mode parameter");
        fuzz::verifica(!visti.contains(parametro), "a mode parameter listed twice");
        visti.insert(parametro);
    }
    return 0;
}
