#include "models/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <cmath>

namespace {

// QJsonDocument writes only arrays and objects: write the value as a one-element array
// and keep what stands between the brackets.
QByteArray wrappedPlain(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// A text of ASCII characters written as Qt's JSON writer writes it; false (nothing written) for
// any other text, which then goes through Qt's writer itself.
bool appendAsciiText(QByteArray &out, const QString &text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return false;
        switch (u) {
        case u'"':
            quoted += "\\\"";
            break;
        case u'\\':
            quoted += "\\\\";
            break;
        case u'\b':
            quoted += "\\b";
            break;
        case u'\f':
            quoted += "\\f";
            break;
        case u'\n':
            quoted += "\\n";
            break;
        case u'\r':
            quoted += "\\r";
            break;
        case u'\t':
            quoted += "\\t";
            break;
        default:
            if (u < 0x20) {
                quoted += "\\u00";
                quoted += kHex[u >> 4];
                quoted += kHex[u & 0xf];
            } else {
                quoted += static_cast<char>(u);
            }
        }
    }
    quoted += '"';
    out += quoted;
    return true;
}

// The compact JSON text of a plain value, exactly as QJsonDocument writes it. Scalars are written
// here (a document per value made long queue files slow to write); the rest goes through Qt.
void appendPlain(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double: {
        // Qt keeps integers exact and writes reals in their shortest exact form.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong) {
            out += QByteArray::number(number.toLongLong());
            return;
        }
        const double real = value.toDouble();
        if (std::isfinite(real))
            out += QByteArray::number(real, 'g', QLocale::FloatingPointShortest);
        else
            out += "null";
        return;
    }
    case QJsonValue::String:
        if (appendAsciiText(out, value.toString()))
            return;
        break;
    case QJsonValue::Array:
    case QJsonValue::Object:
    case QJsonValue::Undefined:
        break;
    }
    out += wrappedPlain(value);
}

} // namespace

OrderedJson::OrderedJson(const QJsonValue &value) : m_value(value)
{ }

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
    QByteArray text;
    appendTo(text);
    return text;
}

void OrderedJson::appendTo(QByteArray &out) const
{
    switch (m_kind) {
    case Kind::Plain:
        appendPlain(out, m_value);
        return;
    case Kind::Object:
        out += '{';
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            if (i > 0)
                out += ',';
            appendPlain(out, m_keys.at(i));
            out += ':';
            m_children.at(i).appendTo(out);
        }
        out += '}';
        return;
    case Kind::Array:
        out += '[';
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            if (i > 0)
                out += ',';
            m_children.at(i).appendTo(out);
        }
        out += ']';
        return;
    }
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
