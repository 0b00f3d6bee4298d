#pragma once

// Qt-free: what the system knows about a connected TCP socket at the end of a print job. The
// kernel takes a small ticket whole as soon as it is written, and a printer's own stack
// acknowledges it into its receive buffer before the printer has read it, so neither says the
// printer took the job: a job is delivered once every byte is acknowledged, the sender has
// ended its side, and the printer closed its side in turn (it resets a connection whose data
// it dropped unread). POSIX in tcp_delivery_posix.cpp, Windows in tcp_delivery_win32.cpp.

#include <cstdint>

namespace TcpDelivery {

// A native socket: a descriptor on POSIX, a SOCKET on Windows.
using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;

// A second handle to the same connection, which stays open when the first one is closed; or
// kInvalidHandle. The copy does not block on reads.
[[nodiscard]] Handle duplicate(Handle socket);
void close(Handle socket);

// Bytes written to the socket (`handedOver` of them in all) that the printer has not yet
// acknowledged; -1 when this system cannot tell.
[[nodiscard]] long long unacknowledgedBytes(Handle socket, unsigned long long handedOver);

// Ends the sending side (the printer reads the end of the job). False when the connection
// is gone.
[[nodiscard]] bool endSending(Handle socket);

enum class Peer {
    Open,   // still connected (anything it sent was read and dropped)
    Closed, // closed its side in order
    Failed, // reset the connection, or the socket failed
};
// Reads whatever the printer sent without waiting, and tells where it stands.
[[nodiscard]] Peer readPeer(Handle socket);

} // namespace TcpDelivery
