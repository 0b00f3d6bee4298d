/*
 * Builds the backend's HTTP answers and turns them into raw HTTP/1.1 bytes. json, html, error and
 * refusal fill in the status, content type and body, with refusal going through error and error
 * going through json. toHttp then writes the status line with a reason phrase, the two length and
 * type headers, the extra headers and the body.
 */
#include "backend_answer.h"

#include "backend_refusal.h"

#include <QJsonDocument>

namespace {

// Covers the statuses the backend uses. Any other status gets "Status", so the line stays well
// formed, for example "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Entity";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    default:
        return "Status";
    }
}

} // namespace

BackendAnswer BackendAnswer::json(int status, const QJsonObject &object)
{
    BackendAnswer answer;
    answer.status = status;
    answer.contentType = "application/json";
    // Compact output has no indentation, and the body's size becomes its Content-Length.
    answer.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return answer;
}

BackendAnswer BackendAnswer::error(int status, const QString &message, const QString &code)
{
    // The message and code always go in under these two keys.
    return json(status, QJsonObject{{QStringLiteral("message"), message}, {QStringLiteral("code"), code}});
}

BackendAnswer BackendAnswer::refusal(const BackendRefusal &refusal)
{
    return error(refusal.status(), refusal.message(), refusal.code());
}

BackendAnswer BackendAnswer::html(int status, const QByteArray &page)
{
    BackendAnswer answer;
    answer.status = status;
    answer.contentType = "text/html; charset=utf-8";
    answer.body = page;
    return answer;
}

QByteArray BackendAnswer::toHttp() const
{
    QByteArray message = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    message += "Content-Type: " + contentType + "\r\n";
    // Counts the whole body even when cutAfterBytes is set. A 10-byte body always gives
    // "Content-Length: 10", and cutting the transfer short is left to the caller.
    message += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Extra headers follow in list order, with no check for duplicates.
    for (const auto &[name, value] : headers)
        message += name + ": " + value + "\r\n";
    // The empty line ends the head, and the body follows it unchanged.
    message += "\r\n";
    message += body;
    return message;
}
