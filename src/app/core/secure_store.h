#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

// A failure of the platform's secret store itself (locked, unreachable, denied).
class SecureStoreException : public std::runtime_error
{
public:
    explicit SecureStoreException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    { }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

// The secure key-value store seam: one text value per key.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // The stored text, or nothing when the key is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};
