#pragma once
// The contacts an export, a print or an upload works on, kept as what the operator chose (these
// picked records; the whole list; the list as a filter or a search narrows it) and taken from the
// list as it is at the operator's last confirmation. A contact that arrives under the command's
// dialogs is then judged by the same choice, and a picked one is never swapped for another.

#include "core/qso.h"

#include <functional>
#include <optional>

namespace ludrano {

class ContattiDelComando {
public:
    // The list the choice is made from (the log, the records an editor has open); null once it
    // has gone, as when another log took the place of the one on screen.
    using Dove = std::function<const QsoList*()>;
    // The records of that list a view shows, in the list's order.
    using Filtro = std::function<QsoList(const QsoList&)>;

    // Every record of the list.
    static ContattiDelComando tutti(Dove dove);
    // The records `filtro` keeps of the list.
    static ContattiDelComando filtrati(Dove dove, Filtro filtro);
    // Exactly these records, in this order (a selection, the export queue).
    static ContattiDelComando scelti(Dove dove, QsoList records);

    // The records, from the list as it is now. Nothing when the list has gone or a picked
    // record has left it: the command then writes nothing.
    std::optional<QsoList> risolvi() const;

private:
    Dove m_dove;
    Filtro m_filtro;
    std::optional<QsoList> m_scelti;
};

} // namespace ludrano
