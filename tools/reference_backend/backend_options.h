#pragma once

#include <chrono>

// How one backend instance behaves beyond its data.
struct BackendOptions
{
    // Pairing codes count as confirmed at once (demos without the admin step).
    bool autoConfirmPairing = false;
    // The "slow" fault's delay when the admin names none: past the terminal's 25 s receive
    // time-out, so the terminal gives up before the answer comes.
    std::chrono::milliseconds slowDelay{30000};
    // One line per request on standard error.
    bool logRequests = false;
    // A request must arrive whole within this time of its connection opening or of the previous
    // answer; past it the connection is closed (with 408 when part of a request came).
    std::chrono::milliseconds requestTimeout{10000};
    // Connections served at once; further ones wait unread until one closes.
    int maxConnections = 64;
};
