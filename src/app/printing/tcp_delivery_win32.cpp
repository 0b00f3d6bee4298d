// Qt-free: built only for Windows (MinGW checks it everywhere).

#include "printing/tcp_delivery.h"

#include "core/windows_headers_win32.h"

#include <winsock2.h>
#include <mstcpip.h>

#include <algorithm>

namespace {

// TCP_INFO_v0 as SIO_TCP_INFO (Windows 10 1703 and later) returns it; declared here because
// the SDK headers offer it only when built for that version.
struct TcpInfoVersion0
{
    int state;
    ULONG mss;
    ULONG64 connectionTimeMs;
    BOOLEAN timestampsEnabled;
    ULONG rttUs;
    ULONG minRttUs;
    ULONG bytesInFlight;
    ULONG cwnd;
    ULONG sndWnd;
    ULONG rcvWnd;
    ULONG rcvBuf;
    ULONG64 bytesOut;
    ULONG64 bytesIn;
    ULONG bytesReordered;
    ULONG bytesRetrans;
    ULONG fastRetrans;
    ULONG dupAcksIn;
    ULONG timeoutEpisodes;
    UCHAR synRetrans;
};

constexpr DWORD kTcpInfoControl = _WSAIORW(IOC_VENDOR, 39); // SIO_TCP_INFO

SOCKET native(TcpDelivery::Handle socket)
{
    return static_cast<SOCKET>(socket);
}

} // namespace

namespace TcpDelivery {

Handle duplicate(Handle socket)
{
    WSAPROTOCOL_INFOW info{};
    if (WSADuplicateSocketW(native(socket), GetCurrentProcessId(), &info) != 0)
        return kInvalidHandle;
    const SOCKET copy = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (copy == INVALID_SOCKET)
        return kInvalidHandle;
    u_long nonBlocking = 1;
    if (ioctlsocket(copy, FIONBIO, &nonBlocking) != 0) {
        closesocket(copy);
        return kInvalidHandle;
    }
    return static_cast<Handle>(copy);
}

void close(Handle socket)
{
    if (socket != kInvalidHandle)
        closesocket(native(socket));
}

long long unacknowledgedBytes(Handle socket, unsigned long long handedOver)
{
    DWORD version = 0;
    TcpInfoVersion0 info{};
    DWORD returned = 0;
    if (WSAIoctl(native(socket), kTcpInfoControl, &version, sizeof version, &info, sizeof info, &returned, nullptr,
                 nullptr)
            != 0
        || returned < sizeof info)
        return -1;
    // Bytes sent once and no longer in flight are acknowledged; what was handed over beyond
    // them is either in flight or not sent yet.
    const unsigned long long sent = info.bytesOut;
    const unsigned long long acknowledged = sent > info.bytesInFlight ? sent - info.bytesInFlight : 0;
    const unsigned long long waiting = handedOver - std::min(handedOver, acknowledged);
    return static_cast<long long>(std::max<unsigned long long>(waiting, info.bytesInFlight));
}

bool endSending(Handle socket)
{
    return shutdown(native(socket), SD_SEND) == 0;
}

Peer readPeer(Handle socket)
{
    char discarded[512];
    for (;;) {
        const int count = recv(native(socket), discarded, sizeof discarded, 0);
        if (count > 0)
            continue; // status bytes: never read by the program
        if (count == 0)
            return Peer::Closed;
        const int error = WSAGetLastError();
        if (error == WSAEINTR)
            continue;
        if (error == WSAEWOULDBLOCK)
            return Peer::Open;
        return Peer::Failed;
    }
}

} // namespace TcpDelivery
