/*
 * Turns values from Qt's system random generator and QUuid into text identifiers.
 */
#include "random_text.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QUuid>

namespace randomtext {

QString token(int bytes)
{
    QByteArray data(bytes, '\0');
    for (char &byte : data)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // Two hex characters per byte, so the default 24 bytes give a 48-character token.
    return QString::fromLatin1(data.toHex());
}

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString pairingCode(int length)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789");
    QString code;
    for (int i = 0; i < length; ++i)
        code.append(alphabet.at(QRandomGenerator::system()->bounded(static_cast<int>(alphabet.size()))));
    return code;
}

} // namespace randomtext
