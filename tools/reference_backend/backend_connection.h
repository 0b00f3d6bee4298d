#pragma once

#include "backend_answer.h"
#include "backend_refusal.h"
#include "backend_request.h"
#include "http_limits.h"
#include "http_request_reader.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class QTcpSocket;

// One client connection of the backend's HTTP server. It reads one request at a time, hands it
// out, writes the answer given for it (at once, later or never: the fault modes need all three)
// and only then reads the next request. It hangs up on a client that takes too long:
// - a request must arrive whole within the request time-out of the connection opening or of the
//   client having taken the previous answer; a silent connection is then closed, one that sent
//   part of a request is answered 408 first;
// - while a request waits for its answer, the time-out does not run;
// - an answer the client stops taking for as long is cut.
// A request the reader refuses is answered with "Connection: close"; what the client still sends
// is read and dropped (so that it gets to read the answer) until it hangs up or the time-out
// passes.
class BackendConnection : public QObject
{
    Q_OBJECT
public:
    // Takes the socket over (as its child).
    BackendConnection(QTcpSocket *socket, HttpLimits limits, QObject *parent = nullptr);

    // Writes the answer of the request handed out last; ignored when no request waits for one
    // (the connection closed meanwhile, or the request was answered already).
    void answer(const BackendAnswer &answer);

signals:
    void requestReceived(const BackendRequest &request);
    // A request answered with an error before it was handed out (for the log).
    void refused(const QByteArray &method, const QString &path, int status);
    // The connection is closed; it may be deleted (later).
    void finished();

private:
    enum class State { Reading, Answering, Flushing, Draining, Closing, Closed };

    void readRequests();
    void onBytesWritten();
    void onDeadline();
    void onDisconnected();
    // Writes the error answer, marked as the last one on this connection.
    void writeRefusal(const BackendRefusal &refusal, const BackendRequest &request);
    void hangUp();

    QTcpSocket *m_socket;
    std::chrono::milliseconds m_timeout;
    HttpRequestReader m_reader;
    QTimer m_deadline;
    State m_state = State::Reading;
};
