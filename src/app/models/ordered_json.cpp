#include "models/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// QJsonDocument writes only arrays and objects: write the value as a one-element array
// and keep what stands between the brackets.
QByteArray compactPlain(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

OrderedJson::OrderedJson(const QJsonValue &value)
    : m_value(value)
{
}

OrderedJson OrderedJson::object(std::initializer_list<Member> members)
{
    OrderedJson result;
    result.m_kind = Kind::Object;
    for (const Member &member : members) {
        result.m_keys.append(member.first);
        result.m_children.append(member.second);
    }
    return result;
}

OrderedJson &OrderedJson::append(const QString &key, OrderedJson value)
{
    Q_ASSERT(m_kind == Kind::Object);
    m_keys.append(key);
    m_children.append(std::move(value));
    return *this;
}

OrderedJson OrderedJson::array(const QList<OrderedJson> &elements)
{
    OrderedJson result;
    result.m_kind = Kind::Array;
    result.m_children = elements;
    return result;
}

QByteArray OrderedJson::toJson() const
{
    switch (m_kind) {
    case Kind::Plain:
        return compactPlain(m_value);
    case Kind::Object: {
        QByteArray text = "{";
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            if (i > 0)
                text += ',';
            text += compactPlain(m_keys.at(i));
            text += ':';
            text += m_children.at(i).toJson();
        }
        return text + '}';
    }
    case Kind::Array: {
        QByteArray text = "[";
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            if (i > 0)
                text += ',';
            text += m_children.at(i).toJson();
        }
        return text + ']';
    }
    }
    return {};
}

QJsonValue OrderedJson::toJsonValue() const
{
    switch (m_kind) {
    case Kind::Plain:
        return m_value;
    case Kind::Object: {
        QJsonObject object;
        for (qsizetype i = 0; i < m_children.size(); ++i)
            object.insert(m_keys.at(i), m_children.at(i).toJsonValue());
        return object;
    }
    case Kind::Array: {
        QJsonArray array;
        for (const OrderedJson &element : m_children)
            array.append(element.toJsonValue());
        return array;
    }
    }
    return {};
}
