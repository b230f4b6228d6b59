// Every JSON file the program reads from the home folder, on any bytes: the profiles,
// settings, history, open-options and label-formats files. Each reads as its defaults or as
// values inside their rules; each profile's column and toolbar orders name every column and
// button once.

#include "core/aspetto_report.h"
#include "core/avvio_profilo.h"
#include "core/formati_qsl.h"
#include "core/griglia.h"
#include "core/impostazioni.h"
#include "core/profili_file.h"
#include "core/toolbar.h"
#include "fuzz_comune.h"

#include <QSet>

using namespace ludrano;
using namespace ludrano::impostazioni;

namespace {

// The same names, each once, in any order.
bool permutazione(const QStringList& a, const QStringList& b)
{
    QStringList x = a, y = b;
    x.sort();
    y.sort();
    return x == y && QSet<QString>(a.begin(), a.end()).size() == a.size();
}

void verifica_profilo(const json::Ordered& profilo)
{
    static const QStringList kColonne = griglia::layout_colonne(nullptr).ordine;
    fuzz::verifica(permutazione(griglia::layout_colonne(&profilo).ordine, kColonne), "a column order not naming each column once");
    for (int gruppo : {1, 2}) {
        fuzz::verifica(permutazione(toolbar::ordine(gruppo, &profilo), toolbar::ordine(gruppo, nullptr)),
                       "a toolbar order not naming each button once");
        (void)toolbar::nascosti(gruppo, &profilo);
    }
    if (profilo.is_object())
        (void)preferenze_del_profilo(profilo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    const QString path = fuzz::come_file(fuzz::byte(dati, n), ".json");

    const FileProfili profili = leggi_file_profili(path);
    fuzz::verifica(profili.contenuto.is_object(), "the profiles read as something other than an object");
    if (profili.stato == FileProfili::Stato::Letto)
        if (const auto nome = nome_profilo_predefinito(profili.contenuto))
            fuzz::verifica(profilo_dal_file(path, *nome).has_value(), "the default profile cannot be read");
    for (const auto& [nome, profilo] : profili.contenuto.items())
        verifica_profilo(profilo);
    (void)profilo_avvio(profili.contenuto, QStringLiteral("Light"));

    AspettoReport aspetto;
    (void)leggi_profilo(path, aspetto);
    fuzz::verifica(aspetto.font_size_pdf >= 5 && aspetto.font_size_pdf <= 14, "a font size outside 5..14");

    if (const auto storico = leggi_storico(path)) {
        fuzz::verifica(storico->size() <= kStoricoMassimo, "more than ten recent files");
        fuzz::verifica(QSet<QString>(storico->begin(), storico->end()).size() == storico->size(),
                       "a recent file listed twice");
    }
    (void)leggi_controllo_post_apertura(path);

    for (const auto& [testo, f] : carica_formati_qsl(path))
        fuzz::verifica(f.COLS >= 1 && f.ROWS >= 1, "a label format without a column or a row");
    return 0;
}
