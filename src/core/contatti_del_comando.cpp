/*
 * Holds a way to reach a list and a way to choose from it, running neither until risolvi, which
 * looks the list up afresh on each call.
 */
#include "core/contatti_del_comando.h"

namespace ludrano {

ContattiDelComando ContattiDelComando::tutti(Dove dove)
{
    ContattiDelComando c;
    c.m_dove = std::move(dove);
    return c;
}

ContattiDelComando ContattiDelComando::filtrati(Dove dove, Filtro filtro)
{
    ContattiDelComando c = tutti(std::move(dove));
    c.m_filtro = std::move(filtro);
    return c;
}

ContattiDelComando ContattiDelComando::scelti(Dove dove, QsoList records)
{
    ContattiDelComando c = tutti(std::move(dove));
    c.m_scelti = std::move(records);
    return c;
}

std::optional<QsoList> ContattiDelComando::risolvi() const
{
    const QsoList* lista = m_dove ? m_dove() : nullptr;
    if (!lista)
        return std::nullopt;
    // Tests that a pick was made, not its size: an empty pick gives an empty list, never the whole
    // one.
    if (m_scelti) {
        if (!non_nel_log(*lista, *m_scelti).isEmpty())
            return std::nullopt;
        return *m_scelti;
    }
    // Without a filter function, filtrati gives the whole list, as tutti does.
    return m_filtro ? m_filtro(*lista) : *lista;
}

} // namespace ludrano
