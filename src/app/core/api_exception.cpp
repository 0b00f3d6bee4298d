#include "core/api_exception.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

ApiException::ApiException(QString message, std::optional<QString> code, std::optional<int> statusCode)
    : std::runtime_error(message.toStdString()),
      m_message(std::move(message)),
      m_code(std::move(code)),
      m_statusCode(statusCode)
{ }

ApiException ApiException::from(std::optional<int> statusCode, const QByteArray &body)
{
    QString message;
    std::optional<QString> code;
    // Only a JSON object can carry the backend's reason; anything else (an HTML error page,
    // a proxy's text) is shown as the generic message.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        message = object.value(QLatin1String("message")).toString().trimmed();
        const QJsonValue codeValue = object.value(QLatin1String("code"));
        if (codeValue.isString())
            code = codeValue.toString();
    }
    if (message.isEmpty())
        message = QString::fromUtf8(kUnreachableMessage);
    return ApiException(std::move(message), std::move(code), statusCode);
}
