#pragma once

#include "backend_refusal.h"
#include "backend_request.h"
#include "http_limits.h"

#include <optional>

class QIODevice;

// Reads HTTP/1.1 requests off one connection, one at a time, never taking a byte past the end
// of the current request. It refuses what a server must not read on: a malformed head, a head
// over the limit, an ambiguous body length (two different Content-Length values, or one beside
// Transfer-Encoding), a transfer coding other than chunked, and a body over its path's limit,
// refused from the announced length before any of it is read (a chunked body as soon as a
// chunk would take it past the limit). Memory held is bounded by the head and body limits.
class HttpRequestReader
{
public:
    enum class Progress { Incomplete, Complete, Refused };

    explicit HttpRequestReader(HttpLimits limits);

    // Takes what `device` holds of the current request.
    [[nodiscard]] Progress readFrom(QIODevice &device);

    // Some byte of the current request (past the blank lines allowed before it) has arrived.
    [[nodiscard]] bool started() const { return m_started; }
    // True once per request whose client waits for "100 Continue" before it sends the body,
    // when its head has been accepted.
    [[nodiscard]] bool takeContinue();
    // The request read (after Complete); the reader then starts on the next one.
    [[nodiscard]] BackendRequest takeRequest();
    // Why the request was refused (after Refused), and what was read of it for the log.
    [[nodiscard]] const BackendRefusal &refusal() const { return *m_refusal; }
    [[nodiscard]] const BackendRequest &request() const { return m_request; }

private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Refused };
    // What one stage did: wait for more bytes, move on to the stage now set, or refuse.
    enum class Step { Waiting, Advanced, Refused };

    Step readHead(QIODevice &device);
    Step acceptHead(const QByteArray &head);
    Step readBody(QIODevice &device, Stage next);
    Step readChunkSize(QIODevice &device);
    Step readChunkEnd(QIODevice &device);
    Step readTrailer(QIODevice &device);
    Step refuse(BackendRefusal refusal);

    HttpLimits m_limits;
    Stage m_stage = Stage::Head;
    BackendRequest m_request;
    bool m_started = false;
    bool m_continue = false;
    qint64 m_bodyLimit = 0;
    qint64 m_remaining = 0; // of the body, or of the current chunk
    qsizetype m_trailerBytes = 0;
    std::optional<BackendRefusal> m_refusal;
};
