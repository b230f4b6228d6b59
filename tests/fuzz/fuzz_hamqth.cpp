// HamQTH's XML replies on any bytes: a log-in gives a session id or an error text; a look-up
// gives a record or an error, the record's fields trimmed element texts (entities decoded, so
// a "<" may stand in them as text).

#include "net/hamqth.h"
#include "fuzz_comune.h"

using namespace ludrano;
using namespace ludrano::net;

namespace {

void verifica_campo(const QString& v)
{
    fuzz::verifica(v == v.trimmed(), "a station field with blanks at its ends");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    const QString xml = QString::fromUtf8(fuzz::byte(dati, n));

    const auto [id, errore] = HamQTHClient::leggi_login(xml);
    if (id)
        fuzz::verifica(!id->isEmpty() && *id == id->trimmed(), "a bad session id");
    else
        fuzz::verifica(!errore.isEmpty(), "a failed log-in without a message");

    const HamQTHClient::LetturaLookup letto = HamQTHClient::leggi_lookup(xml, QStringLiteral("QA9XYZ"));
    fuzz::verifica(letto.info.has_value() == letto.errore.isEmpty(), "a look-up with both or neither of record and error");
    if (const auto& i = letto.info) {
        fuzz::verifica(!i->callsign.isEmpty() && !letto.sessione_scaduta, "a record without a callsign");
        for (const QString* v : {&i->callsign, &i->nick, &i->qth, &i->country, &i->continent, &i->itu, &i->cq,
                                 &i->grid, &i->adif, &i->lotw, &i->eqsl, &i->qsl_via, &i->email, &i->birth_year})
            verifica_campo(*v);
    }
    return 0;
}
