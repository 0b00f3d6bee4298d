#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// The failure type of the update service: one message for the user, and the HTTP status when
// the failure was an answer of the release server.
class UpdateException : public std::runtime_error
{
public:
    explicit UpdateException(const QString &message, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(message.toStdString()), m_message(message), m_statusCode(statusCode)
    { }

    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] std::optional<int> statusCode() const { return m_statusCode; }

    // The downloaded file is not the published one.
    static constexpr auto kDigestMismatch = "SHA-256 mismatch";
    // The release server answered without a body.
    static constexpr auto kEmptyResponse = "Empty update response";
    // The connection ended before the announced length arrived (what came stays for a resume).
    static constexpr auto kIncomplete = "Incomplete download";
    // The release's address is not an http(s) URL: nothing is fetched.
    static constexpr auto kInvalidUrl = "Invalid download URL";

private:
    QString m_message;
    std::optional<int> m_statusCode;
};

// The text shown for a failure of an update step: an update failure's message, otherwise the
// failure's own description.
[[nodiscard]] inline QString describeUpdateFailure(const std::exception &error)
{
    if (const auto *update = dynamic_cast<const UpdateException *>(&error))
        return update->message();
    return QString::fromUtf8(error.what());
}
