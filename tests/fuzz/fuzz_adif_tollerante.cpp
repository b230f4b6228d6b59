// The tolerant ADIF readings and the repair on any bytes: they never fail, and no record
// they return holds a header field.

#include "core/adif.h"
#include "fuzz_comune.h"

using namespace ludrano;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    const QString testo = adif::decodifica_utf8(fuzz::byte(dati, n));
    const QString riparato = adif::fix_adif(testo);
    for (const QsoList& letti :
         {adif::leggi_adif_sicuro(riparato),
          adif::leggi_adif_tollerante(testo, adif::Ripetuti::PrimoVince, true),
          adif::leggi_adif_tollerante(testo, adif::Ripetuti::UltimoVince, false)})
        for (const QsoPtr& q : letti)
            for (int i = 0; i < q->size(); ++i)
                fuzz::verifica(!adif::is_campo_header(q->name_at(i)), "a header field entered a record");
    return 0;
}
