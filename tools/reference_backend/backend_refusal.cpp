/*
 * Builds the refusal exception with its HTTP status, staff message and machine code; the fixed
 * factories set 422, 403 and 404.
 */
#include "backend_refusal.h"

BackendRefusal::BackendRefusal(int status, QString message, QString code)
    : std::runtime_error(message.toStdString()),
      m_status(status),
      m_message(std::move(message)),
      m_code(std::move(code))
{ }

BackendRefusal BackendRefusal::invalid(QString message, QString code)
{
    return BackendRefusal(422, std::move(message), std::move(code));
}

BackendRefusal BackendRefusal::forbidden()
{
    return BackendRefusal(403, QStringLiteral("Vous n’avez pas les droits nécessaires."), QStringLiteral("forbidden"));
}

BackendRefusal BackendRefusal::notFound(QString message, QString code)
{
    return BackendRefusal(404, std::move(message), std::move(code));
}
