/*
 * Makes and closes raw IPv4 datagram sockets on Unix; elsewhere it gives -1 and closing does
 * nothing.
 */
#include "platform/udp_condiviso.h"

#ifdef Q_OS_UNIX
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ludrano::platform {

qintptr socket_udp_condiviso()
{
#ifdef Q_OS_UNIX
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return -1;
    const int si = 1;
    // Reuse counts only if set before the bind, hence here; on failure the descriptor is closed,
    // not leaked.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si) != 0) {
        ::close(fd);
        return -1;
    }
#ifdef SO_REUSEPORT
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &si, sizeof si);
#endif
    return fd;
#else
    return -1;
#endif
}

void chiudi_descrittore(qintptr fd)
{
#ifdef Q_OS_UNIX
    if (fd >= 0)
        ::close(static_cast<int>(fd));
#else
    Q_UNUSED(fd);
#endif
}

} // namespace ludrano::platform
