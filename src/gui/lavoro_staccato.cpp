/*
 * Letting a job go marks it and cancels its work, so a late result is freed, not delivered.
 */
#include "gui/lavoro_staccato.h"

namespace ludrano {

LavoroStaccato::LavoroStaccato(QObject* proprietario) : QObject(proprietario)
{
    setObjectName(QStringLiteral("lavoro_staccato"));
}

void LavoroStaccato::lascia(LavoroStaccato* j)
{
    if (!j || j->m_lasciato)
        return;
    j->m_lasciato = true;
    j->m_lavoro.annulla();
}

} // namespace ludrano
