#include "printing/tcp_delivery.h"

#if !defined(_WIN32)

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/sockios.h>
#endif

namespace TcpDelivery {

Handle duplicate(Handle socket)
{
    const int copy = ::fcntl(static_cast<int>(socket), F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return kInvalidHandle;
    // Flags are shared with the original; set anyway, in case the original blocks.
    const int flags = ::fcntl(copy, F_GETFL);
    if (flags < 0 || ::fcntl(copy, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(copy);
        return kInvalidHandle;
    }
    return copy;
}

void close(Handle socket)
{
    if (socket != kInvalidHandle)
        ::close(static_cast<int>(socket));
}

long long unacknowledgedBytes(Handle socket, unsigned long long handedOver)
{
    (void)handedOver; // the kernel counts them itself
#if defined(__linux__)
    // Bytes in the send queue: not yet sent, or sent and not yet acknowledged (and the FIN
    // once the side is ended).
    int queued = 0;
    if (::ioctl(static_cast<int>(socket), SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
#else
    (void)socket;
    return -1;
#endif
}

bool endSending(Handle socket)
{
    return ::shutdown(static_cast<int>(socket), SHUT_WR) == 0;
}

Peer readPeer(Handle socket)
{
    char discarded[512];
    for (;;) {
        const ssize_t count = ::recv(static_cast<int>(socket), discarded, sizeof discarded, MSG_DONTWAIT);
        if (count > 0)
            continue; // status bytes: never read by the program
        if (count == 0)
            return Peer::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Peer::Open;
        return Peer::Failed;
    }
}

} // namespace TcpDelivery

#endif
