/*
 * Forwards to the core cell functions, adding only the choice of markup escaping.
 */
#include "pdf/celle.h"

#include "core/valori_cella.h"
#include "pdf/layout.h"

namespace ludrano::pdf {

QString marca_conferma_pdf(bool confermata)
{
    return marca_conferma_markup(confermata);
}

QString _formatta_valore(QStringView tag, const Qso& qso, bool per_pdf)
{
    // The escaper doubles as the switch: null asks for plain text.
    return valore_cella(tag, qso, per_pdf ? &escapa_markup : nullptr);
}

QString _country_con_stato(const Qso& qso)
{
    return paese_con_stato(qso);
}

} // namespace ludrano::pdf
