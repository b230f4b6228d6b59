// The strict ADIF parser on any bytes; what it reads, our writer writes and the parser reads
// back with the same records and fields, and with one damaged record appended it refuses the
// text at that record, not before.

#include "core/adif.h"
#include "fuzz_comune.h"

using namespace ludrano;

namespace {

// The fields a record keeps when written: non-blank values of non-header fields, in order.
QList<std::pair<QString, QString>> campi_scritti(const Qso& q)
{
    QList<std::pair<QString, QString>> out;
    for (int i = 0; i < q.size(); ++i)
        if (!q.value_at(i).trimmed().isEmpty() && !adif::is_campo_header(q.name_at(i)))
            out.append({q.name_at(i), q.value_at(i).toString()});
    return out;
}

// The records as written: a record left with no field writes as a bare end of record.
QList<QList<std::pair<QString, QString>>> contatti(const QsoList& qsos)
{
    QList<QList<std::pair<QString, QString>>> out;
    for (const QsoPtr& q : qsos)
        if (auto campi = campi_scritti(*q); !campi.isEmpty())
            out.append(std::move(campi));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    const QString testo = adif::decodifica_utf8(fuzz::byte(dati, n));
    const auto doc = adif::parse_rigoroso(testo);
    if (!doc)
        return 0;
    const auto riletto = adif::parse_rigoroso(adif::testo_file(doc->records));
    fuzz::verifica(riletto.has_value(), "the parser refuses what the writer wrote");
    fuzz::verifica(contatti(riletto->records) == contatti(doc->records), "a record changed in a round trip");
    adif::ErroreParse errore;
    const QString danneggiato = testo + QStringLiteral("\n<EOR>\n<CALL:5>QZ9ZZ <COMMENT:99999999>cut short ");
    fuzz::verifica(!adif::parse_rigoroso(danneggiato, &errore) && errore.posizione > testo.size(),
                   "a damaged record appended was refused before its place");
    return 0;
}
