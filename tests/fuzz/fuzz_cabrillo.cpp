// The Cabrillo reader on any bytes: every record holds the reader's nine fields in order.

#include "core/adif.h"
#include "core/lettori_log.h"
#include "fuzz_comune.h"

using namespace ludrano;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    static const QStringList kCampi = {"call", "qso_date", "time_on", "band", "freq",
                                       "mode", "rst_sent", "rst_rcvd", "station_callsign"};
    const QsoList letti = lettori::leggi_cabrillo_testo(adif::decodifica_utf8(fuzz::byte(dati, n)));
    for (const QsoPtr& q : letti) {
        fuzz::verifica(q->size() == kCampi.size(), "a Cabrillo record without its nine fields");
        for (int i = 0; i < q->size(); ++i)
            fuzz::verifica(q->name_at(i) == kCampi[i], "a Cabrillo field out of order");
    }
    return 0;
}
