// Unit test of the Qt-free Windows side of a print job's delivery, on a loopback connection.
// Plain C++: built by scripts/check_win32.sh with MinGW and run under Wine.

#include "win32_test.h"
#include "printing/tcp_delivery.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <functional>
#include <iostream>
#include <string>

namespace {

using win32test::check;

// Polls for at most five seconds, far above what loopback needs.
bool eventually(const std::function<bool()> &condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        Sleep(10);
    }
    return condition();
}

struct Pair
{
    SOCKET listener = INVALID_SOCKET;
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;

    bool open()
    {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(listener, 1) != 0
            || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return false;
        server = accept(listener, nullptr, nullptr);
        return server != INVALID_SOCKET;
    }
    ~Pair()
    {
        for (SOCKET s : {listener, client, server}) {
            if (s != INVALID_SOCKET)
                closesocket(s);
        }
    }
};

const std::string kTicket(300, 'x');

bool runsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Opens the pair, sends the ticket and hands the client's connection to a duplicate, whose
// original then goes (the connection stays). kInvalidHandle when that failed.
TcpDelivery::Handle sentTicket(Pair &pair)
{
    if (!pair.open()) {
        check(false, "loopback connection");
        return TcpDelivery::kInvalidHandle;
    }
    check(send(pair.client, kTicket.data(), static_cast<int>(kTicket.size()), 0) == 300, "ticket sent");
    const TcpDelivery::Handle copy = TcpDelivery::duplicate(static_cast<TcpDelivery::Handle>(pair.client));
    check(copy != TcpDelivery::kInvalidHandle, "the socket can be duplicated");
    closesocket(pair.client);
    pair.client = INVALID_SOCKET;
    return copy;
}

// The printer reads the ticket, sees the end of the job and closes: delivered.
void orderlyClose()
{
    Pair pair;
    const TcpDelivery::Handle copy = sentTicket(pair);
    if (copy == TcpDelivery::kInvalidHandle)
        return;

    const long long unacknowledged = TcpDelivery::unacknowledgedBytes(copy, kTicket.size());
    std::cout << "unacknowledged bytes right after sending: " << unacknowledged << " (-1: not known here)\n";
    if (unacknowledged >= 0)
        check(eventually([copy] { return TcpDelivery::unacknowledgedBytes(copy, kTicket.size()) == 0; }),
              "a loopback peer acknowledges the ticket");
    check(TcpDelivery::readPeer(copy) == TcpDelivery::Peer::Open, "the printer is still connected");

    std::string received;
    char buffer[1024];
    check(TcpDelivery::endSending(copy), "the sending side ends");
    for (int count; (count = recv(pair.server, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, count);
    check(received == kTicket, "the printer read the whole ticket, then the end");
    closesocket(pair.server);
    pair.server = INVALID_SOCKET;
    check(eventually([copy] { return TcpDelivery::readPeer(copy) == TcpDelivery::Peer::Closed; }),
          "the printer's close is seen");
    TcpDelivery::close(copy);
}

// The printer reads a little and drops the connection with the rest unread: a reset.
void resetByThePrinter()
{
    Pair pair;
    const TcpDelivery::Handle copy = sentTicket(pair);
    if (copy == TcpDelivery::kInvalidHandle)
        return;
    char buffer[64];
    check(recv(pair.server, buffer, sizeof buffer, 0) > 0, "the printer read the start");
    const linger abortive{1, 0};
    setsockopt(pair.server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abortive), sizeof abortive);
    closesocket(pair.server);
    pair.server = INVALID_SOCKET;
    TcpDelivery::Peer seen = TcpDelivery::Peer::Open;
    eventually([copy, &seen] { return (seen = TcpDelivery::readPeer(copy)) != TcpDelivery::Peer::Open; });
    if (runsUnderWine() && seen == TcpDelivery::Peer::Closed) {
        // Wine reads the whole stream into its own buffers and closes its host socket in order,
        // so no reset ever leaves it.
        std::cout << "skipped under Wine: an abortive close reaches the peer as an orderly one\n";
    } else {
        check(seen == TcpDelivery::Peer::Failed, "the printer's reset is seen");
    }
    TcpDelivery::close(copy);
}

} // namespace

int main()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::cerr << "FAIL: WSAStartup\n";
        return 1;
    }
    const int result = win32test::run("test_tcp_delivery_win32", orderlyClose, resetByThePrinter);
    WSACleanup();
    return result;
}
