// The tolerant ADIF readings and the repair on any bytes: they never fail, no record they
// return holds a header field, and a text that reads whole by its lengths reads the same with
// one damaged record appended, but for that record.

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

    if (adif::parse_rigoroso(testo)) {
        const auto come_testi = [](const QsoList& l) {
            QList<QStringList> out;
            for (const QsoPtr& q : l) {
                QStringList campi;
                for (int i = 0; i < q->size(); ++i)
                    campi << q->name_at(i) + u'=' + q->value_at(i).toString();
                out << campi;
            }
            return out;
        };
        for (const auto ripetuti : {adif::Ripetuti::PrimoVince, adif::Ripetuti::UltimoVince}) {
            QList<QStringList> atteso = come_testi(adif::leggi_adif_tollerante(testo, ripetuti, true));
            atteso << QStringList{QStringLiteral("call=QZ9ZZ"), QStringLiteral("comment=cut short")};
            const QString danneggiato = testo + QStringLiteral("\n<EOR>\n<CALL:5>QZ9ZZ <COMMENT:99999999>cut short ");
            fuzz::verifica(come_testi(adif::leggi_adif_tollerante(danneggiato, ripetuti, true)) == atteso,
                           "a damaged record appended changed the records before it");
        }
    }
    return 0;
}
