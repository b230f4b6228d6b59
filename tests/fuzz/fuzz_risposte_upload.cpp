// The readings of the Cloudlog and Club Log replies on any status and body: each gives a
// message, a duplicate is always a success, and only a 2xx reply is ever a success.

#include "net/uploaders.h"
#include "fuzz_comune.h"

using namespace ludrano;
using namespace ludrano::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    if (n < 1)
        return 0;
    // The first byte picks the status, the rest is the body.
    static constexpr int kStati[] = {200, 201, 202, 204, 299, 301, 400, 401, 403, 404, 429, 500, 502, 503};
    RispostaHttp r;
    r.status = kStati[dati[0] % std::size(kStati)];
    r.reason = dati[0] & 0x80 ? QByteArray("Bad <reason>") : QByteArray();
    r.corpo = fuzz::byte(dati + 1, n - 1);

    for (const EsitoUpload& e : {CloudlogUploader::leggi_risposta_qso(r), ClublogUploader::leggi_risposta_realtime(r)}) {
        fuzz::verifica(!e.msg.isEmpty(), "an upload outcome without a message");
        fuzz::verifica(!e.dup || e.ok, "a duplicate reported as a failure");
        fuzz::verifica(!e.ok || r.successo(), "a success from a reply that was no 2xx");
    }
    const auto [auth_ok, auth_msg] = CloudlogUploader::leggi_risposta_auth(r);
    fuzz::verifica(!auth_msg.isEmpty(), "a key check without a message");
    fuzz::verifica(!auth_ok || (r.successo() && auth_msg == u"OK"), "a key accepted by a reply that was no 2xx");
    const auto [bulk_ok, bulk_msg] = ClublogUploader::leggi_risposta_bulk(r);
    fuzz::verifica(!bulk_msg.isEmpty(), "a bulk upload without a message");
    fuzz::verifica(bulk_ok == r.successo(), "a bulk upload outcome not following the status");
    return 0;
}
