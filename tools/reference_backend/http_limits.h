#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>

// What the backend's HTTP server takes from one client before it refuses or hangs up.
struct HttpLimits
{
    // Request line and headers (and the trailers of a chunked body): 431 beyond.
    qsizetype maxHeadBytes = 16 * 1024;
    // The largest body a request to that path may carry: 413 beyond, from the announced length
    // before any of the body is read, and as soon as a chunked body grows past it.
    std::function<qint64(const QString &path)> maxBodyBytes;
    // A request must arrive whole within this time of the connection opening or of the previous
    // answer having been taken by the client; an answer the client stops taking is cut after
    // this long without progress too.
    std::chrono::milliseconds requestTimeout{10000};
    // Connections served at once; the others wait, unread, until one of them closes.
    int maxConnections = 64;
};
