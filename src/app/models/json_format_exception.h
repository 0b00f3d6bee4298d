#pragma once

#include <QString>

#include <stdexcept>

// A JSON value of the wrong type where a record expected another one. The key names where
// the value was found ("waiter.id", "items[2].quantity"), so the message points at the culprit.
class JsonFormatException : public std::runtime_error
{
public:
    JsonFormatException(const QString &key, const QString &problem)
        : std::runtime_error(QStringLiteral("%1: %2").arg(key, problem).toStdString()), m_key(key), m_problem(problem)
    { }

    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] QString problem() const { return m_problem; }
    // "id: expected a number, got a string"
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

    // The same failure seen from the object that holds the failing one under `parent`.
    [[nodiscard]] JsonFormatException nestedIn(const QString &parent) const
    {
        return JsonFormatException(parent + QLatin1Char('.') + m_key, m_problem);
    }

private:
    QString m_key;
    QString m_problem;
};
