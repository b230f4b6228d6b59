#pragma once
// A UDP socket that other programs may bind to the same port: address reuse always, and
// port reuse where the system offers it (Qt's bind modes set only the first).

#include <QtGlobal>

namespace ludrano::platform {

// A fresh IPv4 UDP socket descriptor with address reuse and, where offered, port reuse on,
// not yet bound; -1 where no such descriptor can be made here (the caller then lets Qt make
// an ordinary one). A refusal of port reuse alone is ignored.
qintptr socket_udp_condiviso();
// Closes a descriptor made above that was not handed over to a socket object.
void chiudi_descrittore(qintptr fd);

} // namespace ludrano::platform
