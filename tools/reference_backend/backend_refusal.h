#pragma once

#include <QString>

#include <stdexcept>

// A request the backend answers with an error status: the French `message` shown to staff and
// the machine-readable `code` the terminal acts on.
class BackendRefusal : public std::runtime_error
{
public:
    BackendRefusal(int status, QString message, QString code);

    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] QString code() const { return m_code; }

    // 422: the body or query cannot be accepted.
    [[nodiscard]] static BackendRefusal invalid(QString message, QString code);
    // 403: the signed-in staff member lacks a permission.
    [[nodiscard]] static BackendRefusal forbidden();
    [[nodiscard]] static BackendRefusal notFound(QString message, QString code);

private:
    int m_status;
    QString m_message;
    QString m_code;
};
