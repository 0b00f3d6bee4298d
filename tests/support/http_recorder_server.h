#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that records every request
// and answers it as scripted: a status with a body, no answer at all, a stalled answer, or a
// connection closed without an answer.
//
// Every answer carries "Connection: close" and the connection is closed after it, so each
// request arrives on a fresh connection and nothing depends on the client's connection reuse.
// QNetworkAccessManager re-sends a request (once, in Qt 6.4) when its connection closes before
// any answer: script fault modes with setDefaultAnswer() so that the re-sent request meets the
// same fault.
class HttpRecorderServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QString path; // as sent, still percent-encoded, without the query
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
        QByteArray body;

        // The value of the first header of that name (compared without case), or nothing.
        [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    };

    struct Answer
    {
        enum class Kind {
            Reply,       // status line, headers and the whole body
            NoAnswer,    // read the request, then stay silent with the connection open
            SlowAnswer,  // status line, headers and half of the body, then silence
            CloseAtOnce, // close the connection as soon as the request is read
        };

        Kind kind = Kind::Reply;
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers; // more header lines (Reply and SlowAnswer)
        // Time between reading the request and answering (Reply and SlowAnswer only).
        std::chrono::milliseconds delay{0};

        [[nodiscard]] static Answer json(int status, QByteArray body);
        [[nodiscard]] static Answer text(int status, QByteArray body, QByteArray contentType);
        // A redirect (301, 302, 307, 308) to `location`, with an empty body.
        [[nodiscard]] static Answer redirect(int status, QByteArray location);
        [[nodiscard]] static Answer noAnswer();
        [[nodiscard]] static Answer slowAnswer();
        [[nodiscard]] static Answer closeAtOnce();
        [[nodiscard]] Answer delayedBy(std::chrono::milliseconds pause) const;
    };

    using Responder = std::function<Answer(const Request &)>;

    // Listens at once; throws std::runtime_error when no loopback port can be bound.
    explicit HttpRecorderServer(QObject *parent = nullptr);
    ~HttpRecorderServer() override;

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>", without a trailing slash.
    [[nodiscard]] QString baseUrl() const;

    // Answers are chosen per request: the responder when one is set, otherwise the next queued
    // answer, otherwise the default answer (200 with "{}" until changed).
    void enqueue(Answer answer) { m_queue.append(std::move(answer)); }
    void setDefaultAnswer(Answer answer) { m_defaultAnswer = std::move(answer); }
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    // The last request received; throws std::logic_error when none came.
    [[nodiscard]] const Request &lastRequest() const;
    void clearRequests() { m_requests.clear(); }

    // A loopback port on which nothing listens (bound once, then released), for "refused" cases.
    [[nodiscard]] static quint16 unusedPort();

signals:
    void requestReceived();

private:
    void accept();
    void read(QTcpSocket *socket, QByteArray &buffer);
    void answer(QTcpSocket *socket, const Answer &answer);
    [[nodiscard]] Answer nextAnswer(const Request &request);

    QTcpServer m_server;
    QList<Request> m_requests;
    QList<Answer> m_queue;
    Answer m_defaultAnswer = Answer::json(200, "{}");
    Responder m_responder;
};
