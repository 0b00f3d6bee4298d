#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

class QByteArray;

// The one failure type of backend calls. No status code means that no answer came from the
// backend (the terminal treats it as offline); 401 means rejected credentials.
class ApiException : public std::runtime_error
{
public:
    explicit ApiException(QString message, std::optional<QString> code = std::nullopt,
                          std::optional<int> statusCode = std::nullopt);

    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] std::optional<QString> code() const { return m_code; }
    [[nodiscard]] std::optional<int> statusCode() const { return m_statusCode; }

    // Builds the exception for a failed HTTP exchange: the answer's status (none when no
    // answer came) and its body, whose JSON `message` and `code` are used when present.
    [[nodiscard]] static ApiException from(std::optional<int> statusCode, const QByteArray &body);

    static constexpr auto kUnreachableMessage = "Connexion au serveur impossible.";

private:
    QString m_message;
    std::optional<QString> m_code;
    std::optional<int> m_statusCode;
};
