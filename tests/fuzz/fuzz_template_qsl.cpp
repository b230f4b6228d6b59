// The QSL card's template file on any bytes. What reads (whole or up to a bad element),
// saved and read again, gives the same background and elements, keys beginning with "_"
// left out, and reads whole.

#include "core/qsl_card.h"
#include "fuzz_comune.h"

using namespace ludrano;
using namespace ludrano::card;

namespace {

std::vector<Elemento> senza_chiavi_interne(const std::vector<Elemento>& elementi)
{
    std::vector<Elemento> out;
    for (const Elemento& e : elementi) {
        Elemento o = Elemento::object();
        for (const auto& [k, v] : e.items())
            if (!k.starts_with('_'))
                o[k] = v;
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    const QString path = fuzz::come_file(fuzz::byte(dati, n), ".json");
    const LetturaTemplate letto = carica_template(path);
    if (letto.stato != LetturaTemplate::Stato::Completa && letto.stato != LetturaTemplate::Stato::Parziale)
        return 0;
    const QString copia = path + QStringLiteral(".salvato");
    salva_template(copia, letto.t);
    const LetturaTemplate riletto = carica_template(copia);
    fuzz::verifica(riletto.stato == LetturaTemplate::Stato::Completa, "a saved template does not read whole");
    fuzz::verifica(riletto.t.bg_image_path == letto.t.bg_image_path, "the background changed when saved");
    fuzz::verifica(riletto.t.elementi == senza_chiavi_interne(letto.t.elementi), "an element changed when saved");
    return 0;
}
