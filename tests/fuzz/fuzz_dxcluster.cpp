// A node's byte stream: the line framing and the spot parser. The lines come out the same
// whatever the chunks, none holds a line feed or exceeds the cap, and the unfinished tail
// stays under the cap.

#include "net/dxcluster.h"
#include "fuzz_comune.h"

using namespace ludrano;

namespace {

QList<QByteArray> righe(const QByteArray& flusso, qsizetype passo)
{
    RigheCluster r;
    QList<QByteArray> out;
    for (qsizetype i = 0; i < flusso.size(); i += passo) {
        r.aggiungi(flusso.mid(i, passo));
        fuzz::verifica(r.coda().size() <= RigheCluster::MAX_RIGA, "the tail passed the cap");
        while (auto riga = r.prossima())
            out.append(*riga);
        fuzz::verifica(r.in_attesa() <= RigheCluster::MAX_RIGA, "the buffer passed the cap");
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    if (n < 1)
        return 0;
    // The first byte picks the chunk size; the rest is the stream, repeated to pass the cap.
    const qsizetype passo = 1 + dati[0] % 64;
    QByteArray flusso = fuzz::byte(dati + 1, n - 1);
    if (!flusso.isEmpty() && dati[0] & 0x80)
        flusso = flusso.repeated(1 + RigheCluster::MAX_RIGA / flusso.size());

    const QList<QByteArray> intere = righe(flusso, flusso.size() + 1);
    fuzz::verifica(righe(flusso, passo) == intere, "chunking changed the lines");
    for (const QByteArray& riga : intere) {
        fuzz::verifica(!riga.contains('\n') && riga.size() <= RigheCluster::MAX_RIGA, "a bad line came out");
        const QString testo = QString::fromUtf8(riga).trimmed();
        if (const auto s = _parse_riga(testo)) {
            fuzz::verifica(s->dx == s->dx.toUpper() && s->spotter == s->spotter.toUpper(), "a call not in capitals");
            if (const auto khz = khz_da_testo(s->freq))
                (void)_freq_to_banda(*khz), (void)_deduci_modo(*khz, s->commento);
        }
        (void)frequenza_spot_valida(testo);
    }
    return 0;
}
