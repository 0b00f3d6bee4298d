#include "core/bootstrap_copy.h"

#include "core/checksum64.h"
#include "models/menu_binary.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

#include <cstring>

namespace BootstrapCopy {

namespace {

// The file begins with the marker, the version of its form, the source's size and time, the
// checksum of the body and the body's length; the body is the document's JSON length, its JSON,
// then the menus.
constexpr char kMarker[8] = {'T', 'V', 'L', 'C', 'O', 'P', 'Y', '\n'};
// Raised with any change of the form, the menus' (MenuBinary) included: an older copy is then
// refused and made again. Version 2: the checksum is checksum64's (8 bytes), not SHA-1's, which
// took a fifth of the terminal's start-up work to verify.
constexpr quint32 kVersion = 2;
constexpr qsizetype kChecksumSize = 8;
constexpr qsizetype kHeaderSize = sizeof(kMarker) + 4 + 8 + 8 + kChecksumSize + 8;
const QString kMenusKey = QStringLiteral("menus");

void appendNumber(QByteArray &bytes, auto number)
{
    const auto stored = qToLittleEndian(number);
    bytes.append(reinterpret_cast<const char *>(&stored), sizeof(stored));
}

template <typename Number>
Number numberAt(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<Number>(bytes.data() + at);
}

} // namespace

QByteArray write(const QJsonObject &document, const QList<WaiterMenu> &menus, const Source &source)
{
    QJsonObject rest = document;
    rest.remove(kMenusKey);
    const QByteArray json = QJsonDocument(rest).toJson(QJsonDocument::Compact);
    QByteArray body;
    appendNumber(body, quint32(json.size()));
    body.append(json);
    body.append(MenuBinary::write(menus));

    QByteArray bytes;
    bytes.reserve(kHeaderSize + body.size());
    bytes.append(kMarker, sizeof(kMarker));
    appendNumber(bytes, kVersion);
    appendNumber(bytes, source.size);
    appendNumber(bytes, source.modifiedMs);
    appendNumber(bytes, checksum64(body));
    appendNumber(bytes, qint64(body.size()));
    bytes.append(body);
    return bytes;
}

std::optional<Content> read(QByteArrayView bytes, const Source &source)
{
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMarker, sizeof(kMarker)) != 0)
        return std::nullopt;
    qsizetype at = sizeof(kMarker);
    if (numberAt<quint32>(bytes, at) != kVersion)
        return std::nullopt;
    at += 4;
    const Source made{numberAt<qint64>(bytes, at), numberAt<qint64>(bytes, at + 8)};
    if (made != source)
        return std::nullopt;
    at += 16;
    const auto checksum = numberAt<quint64>(bytes, at);
    at += kChecksumSize;
    const QByteArrayView body = bytes.sliced(at + 8);
    if (numberAt<qint64>(bytes, at) != body.size() || checksum64(body) != checksum)
        return std::nullopt;

    if (body.size() < 4)
        return std::nullopt;
    const quint32 jsonSize = numberAt<quint32>(body, 0);
    if (jsonSize > quint64(body.size() - 4))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument rest = QJsonDocument::fromJson(body.sliced(4, jsonSize).toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !rest.isObject())
        return std::nullopt;
    std::optional<QList<WaiterMenu>> menus = MenuBinary::read(body.sliced(4 + jsonSize));
    if (!menus)
        return std::nullopt;
    return Content{rest.object(), std::move(*menus)};
}

} // namespace BootstrapCopy
