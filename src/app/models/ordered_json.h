#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

// A JSON value whose objects keep their keys in the order they were given. QJsonObject sorts
// its keys, so texts that must list keys in a documented order are written from this instead.
class OrderedJson
{
public:
    using Member = std::pair<QString, OrderedJson>;

    // A plain JSON value (an object given as QJsonObject keeps Qt's sorted key order).
    OrderedJson(const QJsonValue &value = QJsonValue::Null); // NOLINT(google-explicit-constructor)

    // Anything QJsonValue accepts (QString, qint64, int, double, bool, QJsonArray, ...).
    template <typename T>
    requires(
        !std::same_as<
            std::remove_cvref_t<T>,
            QJsonValue> && !std::same_as<std::remove_cvref_t<T>, OrderedJson> && std::constructible_from<QJsonValue, T>)
        OrderedJson(T &&value) // NOLINT(google-explicit-constructor)
        : OrderedJson(QJsonValue(std::forward<T>(value)))
    { }

    // The value, or null when there is none.
    template <typename T>
    OrderedJson(const std::optional<T> &value) // NOLINT(google-explicit-constructor)
        : OrderedJson(value ? OrderedJson(*value) : OrderedJson())
    { }

    [[nodiscard]] static OrderedJson object(std::initializer_list<Member> members = {});
    // Adds a member at the end of an object (for objects whose keys depend on the data).
    OrderedJson &append(const QString &key, OrderedJson value);
    [[nodiscard]] static OrderedJson array(const QList<OrderedJson> &elements);

    // Compact JSON text, object keys in the given order.
    [[nodiscard]] QByteArray toJson() const;
    // The same text, written at the end of `out`.
    void appendTo(QByteArray &out) const;
    // The same value as Qt JSON (key order is then Qt's).
    [[nodiscard]] QJsonValue toJsonValue() const;

private:
    enum class Kind { Plain, Object, Array };

    Kind m_kind = Kind::Plain;
    QJsonValue m_value;
    QStringList m_keys;            // objects only, one per child
    QList<OrderedJson> m_children; // members' values or array elements
};
