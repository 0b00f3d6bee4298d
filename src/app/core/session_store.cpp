/*
 * Keeps the terminal's remembered state as text values in a SecureStore, one key per value.
 * Getters read through read(), then parse and check the text, and fall back to a default or to
 * nothing when it is absent or malformed. Setters normalise before writing, and writeOrRemove
 * deletes a key instead of storing an empty value. The only state shared between calls is the
 * store reference and m_sequenceMutex, which serialises the read-then-write of the local ticket
 * counter. labelPrinterSettings reads all its keys first through readAll, and label-specific
 * values fall back to the server printer ones.
 */
#include "core/session_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// Absent text, or text that is not a whole number once trimmed, gives nothing: " 42 " gives 42,
// while "4.2" or "" give nothing.
std::optional<qint64> parseInteger(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The range is checked on the qint64 before narrowing, so a value past int's range reads as
// nothing rather than wrapping: "80" with minimum 96 gives nothing, and "9100" with minimum 1
// gives 9100.
std::optional<int> atLeast(const std::optional<QString> &text, int minimum)
{
    const auto value = parseInteger(text);
    if (!value || *value < minimum || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// An exact, case-sensitive match against the four accepted modes; callers replace anything else
// with "local".
bool isPrintMode(const QString &mode)
{
    static const QStringList modes{QStringLiteral("auto"), QStringLiteral("local"), QStringLiteral("direct"),
                                   QStringLiteral("agent")};
    return modes.contains(mode);
}

// Absent text and whitespace-only text both count as blank.
bool isNonBlank(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// Any value outside the three named connections, including an empty one, becomes "network", and
// both the reader and the writer of the setting pass through here.
QString normalisedConnection(const QString &connection)
{
    static const QStringList connections{QStringLiteral("bluetooth"), QStringLiteral("usb"), QStringLiteral("windows")};
    return connections.contains(connection) ? connection : QStringLiteral("network");
}

// Blank text, text that is not a JSON object, or an object that fromJson rejects by throwing all
// give no device, so a bad stored device does not fail the whole settings read.
std::optional<UsbPrinterDevice> decodeUsbDevice(const std::optional<QString> &text)
{
    if (!isNonBlank(text))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    try {
        return UsbPrinterDevice::fromJson(document.object());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// The keys are ASCII constants, so the Latin-1 conversion is exact.
QCoro::Task<std::optional<QString>> SessionStore::read(const char *key)
{
    co_return co_await m_store.read(QString::fromLatin1(key));
}

QCoro::Task<> SessionStore::write(const char *key, QString value)
{
    co_await m_store.write(QString::fromLatin1(key), value);
}

QCoro::Task<> SessionStore::remove(const char *key)
{
    co_await m_store.remove(QString::fromLatin1(key));
}

// An empty string is treated like an absent one: the key is removed, so a later read returns
// nothing rather than "".
QCoro::Task<> SessionStore::writeOrRemove(const char *key, std::optional<QString> value)
{
    if (value && !value->isEmpty())
        co_await write(key, value.value());
    else
        co_await remove(key);
}

QCoro::Task<std::optional<QString>> SessionStore::terminalToken()
{
    co_return co_await read(kTerminalToken);
}
QCoro::Task<std::optional<QString>> SessionStore::apiToken()
{
    co_return co_await read(kApiToken);
}
QCoro::Task<std::optional<QString>> SessionStore::terminalUuid()
{
    co_return co_await read(kTerminalUuid);
}
QCoro::Task<> SessionStore::setTerminalToken(QString token)
{
    co_await write(kTerminalToken, token);
}
QCoro::Task<> SessionStore::setApiToken(QString token)
{
    co_await write(kApiToken, token);
}
QCoro::Task<> SessionStore::setTerminalUuid(std::optional<QString> uuid)
{
    co_await writeOrRemove(kTerminalUuid, uuid);
}
QCoro::Task<> SessionStore::setWaiterName(std::optional<QString> name)
{
    co_await writeOrRemove(kStaffName, name);
}
QCoro::Task<> SessionStore::setClientName(std::optional<QString> name)
{
    co_await writeOrRemove(kClientName, name);
}

// When the key is absent, ok stays false and the result is nothing. setStaffId writes
// QString::number, which reads back exactly.
QCoro::Task<std::optional<qint64>> SessionStore::staffId()
{
    const std::optional<QString> stored = co_await read(kStaffId);
    bool ok = false;
    const qint64 id = stored ? stored->toLongLong(&ok) : 0;
    co_return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Passing nothing leaves text empty, so writeOrRemove deletes the key.
QCoro::Task<> SessionStore::setStaffId(std::optional<qint64> id)
{
    std::optional<QString> text;
    if (id)
        text = QString::number(*id);
    co_await writeOrRemove(kStaffId, text);
}

// Only the staff sign-in is dropped: the terminal token and uuid stay, so the terminal remains
// paired.
QCoro::Task<> SessionStore::clearStaff()
{
    co_await remove(kApiToken);
    co_await remove(kStaffName);
    co_await remove(kStaffId);
}

// Only these keys are removed. Locale, image and ticket-number preferences, print modes, the
// server printer list and the label printer keys stay stored.
QCoro::Task<> SessionStore::clearAll()
{
    static const QList<const char *> keys{kTerminalToken, kApiToken,           kStaffName,         kStaffId,
                                          kClientName,    kServerPrinterHost,  kServerPrinterPort, kServerPrinterWidth,
                                          kTerminalUuid,  kLocalTicketSequence};
    for (const char *key : keys)
        co_await remove(key);
}

// "fr" is used only when the key is absent; a stored empty string is returned as it is.
QCoro::Task<QString> SessionStore::locale()
{
    const auto stored = co_await read(kLocale);
    co_return stored.value_or(QStringLiteral("fr"));
}

QCoro::Task<> SessionStore::setLocale(QString code)
{
    co_await write(kLocale, code);
}

// Three states: nothing when the value was never set, true only for exactly "1", and false for any
// other stored text.
QCoro::Task<std::optional<bool>> SessionStore::showProductImagesOverride()
{
    const auto stored = co_await read(kShowProductImages);
    if (!stored)
        co_return std::nullopt;
    co_return *stored == QLatin1String("1");
}

QCoro::Task<> SessionStore::setShowProductImagesOverride(bool value)
{
    const QString stored = value ? QStringLiteral("1") : QStringLiteral("0");
    co_await write(kShowProductImages, stored);
}

// Any mode other than "local" is stored as "server".
QCoro::Task<> SessionStore::setTicketNumberMode(QString mode)
{
    const QString stored = mode == QLatin1String("local") ? QStringLiteral("local") : QStringLiteral("server");
    co_await write(kTicketNumberMode, stored);
}

// The lock is held across the counter's read and write, so overlapping calls cannot both read the
// same last number. For example, counter "41" and uuid "ab12cd34-…" give next 42, store "42" and
// return "SAB12-42". An absent or unreadable counter counts as 0, so the result is 1.
QCoro::Task<QString> SessionStore::nextLocalReference()
{
    const AsyncMutex::Lock lock = co_await m_sequenceMutex.lock();
    const auto counter = co_await read(kLocalTicketSequence);
    // The last number used; one that no counter reaches (negative, or the largest integer,
    // which cannot be counted past) starts the numbering again at 1.
    const qint64 last = parseInteger(counter).value_or(0);
    const qint64 next = last < 0 || last == std::numeric_limits<qint64>::max() ? 1 : last + 1;
    // The new number is saved before the reference is built, so the number is consumed once this
    // write completes.
    co_await write(kLocalTicketSequence, QString::number(next));
    const auto storedUuid = co_await read(kTerminalUuid);
    // Hyphens are removed before taking four characters. An absent uuid, or one shorter than four
    // characters once stripped, gives the "WAIT" prefix, as in "SWAIT-1".
    const QString uuid = storedUuid.value_or(QString()).remove(QLatin1Char('-'));
    const QString prefix = uuid.size() < 4 ? QStringLiteral("WAIT") : uuid.left(4).toUpper();
    co_return QStringLiteral("S%1-%2").arg(prefix).arg(next);
}

// The list is stored as a single compact JSON array text under one key.
QCoro::Task<> SessionStore::setServerPrinters(QList<QJsonObject> printers)
{
    QJsonArray array;
    for (const QJsonObject &printer : printers)
        array.append(printer);
    co_await write(kServerPrinters, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// All or nothing: a blank value, JSON that is not an array, or any element that is not an object
// gives an empty list rather than a partial one.
QCoro::Task<QList<QJsonObject>> SessionStore::serverPrinters()
{
    const auto stored = co_await read(kServerPrinters);
    if (!isNonBlank(stored))
        co_return {};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isArray())
        co_return {};
    QList<QJsonObject> printers;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            co_return {};
        printers.append(value.toObject());
    }
    co_return printers;
}

QCoro::Task<> SessionStore::setServerPrinterDefaults(std::optional<QString> host, std::optional<int> port,
                                                     std::optional<int> width)
{
    // Values are computed before awaiting: g++ 12 mishandles temporaries of a conditional
    // expression inside a co_await statement.
    const QString hostText = host.value_or(QString()).trimmed();
    // A port below 1 or a width below 96 becomes empty text. The key is then written empty rather
    // than removed, so the port and width getters read nothing, and serverPrinterHost returns ""
    // for an empty host.
    const QString portText = port && *port >= 1 ? QString::number(*port) : QString();
    const QString widthText = width && *width >= 96 ? QString::number(*width) : QString();
    co_await write(kServerPrinterHost, hostText);
    co_await write(kServerPrinterPort, portText);
    co_await write(kServerPrinterWidth, widthText);
}

QCoro::Task<std::optional<QString>> SessionStore::serverPrinterHost()
{
    co_return co_await read(kServerPrinterHost);
}
// The same minimum as setServerPrinterDefaults, so a value it would refuse also reads as nothing.
QCoro::Task<std::optional<int>> SessionStore::serverPrinterPort()
{
    const auto stored = co_await read(kServerPrinterPort);
    co_return atLeast(stored, 1);
}

QCoro::Task<std::optional<int>> SessionStore::serverPrinterWidth()
{
    const auto stored = co_await read(kServerPrinterWidth);
    co_return atLeast(stored, 96);
}

// An absent or unknown stored mode reads as "local", matching what the setters store for an
// unknown mode.
QCoro::Task<QString> SessionStore::printMode(const char *key)
{
    const auto stored = co_await read(key);
    const QString mode = stored.value_or(QString());
    co_return isPrintMode(mode) ? mode : QStringLiteral("local");
}

QCoro::Task<QString> SessionStore::receiptPrintMode()
{
    co_return co_await printMode(kReceiptPrintMode);
}
QCoro::Task<QString> SessionStore::preparationPrintMode()
{
    co_return co_await printMode(kPreparationPrintMode);
}

// A pure mapping with no store access; "auto" is the only value that changes.
QString SessionStore::preparationModeSent(const QString &stored)
{
    return stored == QLatin1String("auto") ? QStringLiteral("local") : stored;
}

QCoro::Task<> SessionStore::setReceiptPrintMode(QString mode)
{
    const QString stored = isPrintMode(mode) ? mode : QStringLiteral("local");
    co_await write(kReceiptPrintMode, stored);
}

QCoro::Task<> SessionStore::setPreparationPrintMode(QString mode)
{
    const QString stored = isPrintMode(mode) ? mode : QStringLiteral("local");
    co_await write(kPreparationPrintMode, stored);
}

QCoro::Task<LabelPrinterSettings> SessionStore::labelPrinterSettings()
{
    // Every stored value is read first, each in a statement of its own (see readAll).
    static const QList<const char *> keys{kLabelPrintMode,
                                          kLabelPrinterHost,
                                          kServerPrinterHost,
                                          kLabelPrinterPort,
                                          kServerPrinterPort,
                                          kLabelPrinterWidth,
                                          kServerPrinterWidth,
                                          kLabelPrinterLanguage,
                                          kLabelPrinterArabicFontSize,
                                          kLabelPrinterConnection,
                                          kLabelPrinterBluetoothAddress,
                                          kLabelPrinterBluetoothName,
                                          kLabelPrinterWindows,
                                          kLabelPrinterUsbDevice};
    // A key missing from the hash also yields nothing through value(), the same as an absent
    // stored value.
    const QHash<QString, std::optional<QString>> v = co_await readAll(keys);
    const auto text = [&v](const char *key) { return v.value(QString::fromLatin1(key)).value_or(QString()); };

    LabelPrinterSettings settings;
    // Any mode other than exactly "agent", including an absent one, reads as "local".
    settings.mode = text(kLabelPrintMode) == QLatin1String("agent") ? QStringLiteral("agent") : QStringLiteral("local");

    const auto host = v.value(QString::fromLatin1(kLabelPrinterHost));
    // The label host is used only when it is non-blank; otherwise the server host text is used,
    // which may be empty.
    settings.host = isNonBlank(host) ? *host : text(kServerPrinterHost);

    // The server port is tried only when the label port does not parse. For example, label "abc"
    // with server "9101" gives 9101, while label "0" parses, is out of range and gives 9100.
    auto port = parseInteger(v.value(QString::fromLatin1(kLabelPrinterPort)));
    if (!port)
        port = parseInteger(v.value(QString::fromLatin1(kServerPrinterPort)));
    settings.port = port && *port >= 1 && *port <= std::numeric_limits<int>::max() ? static_cast<int>(*port) : 9100;

    auto width = parseInteger(v.value(QString::fromLatin1(kLabelPrinterWidth)));
    if (!width)
        width = parseInteger(v.value(QString::fromLatin1(kServerPrinterWidth)));
    // The width falls back in the same way, from the label width to the server width.
    settings.width = LabelPrinterSettings::widthOrDefault(width);

    const QString language = text(kLabelPrinterLanguage);
    static const QStringList languages{QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")};
    settings.language = languages.contains(language) ? language : QStringLiteral("fr");

    // An absent or unreadable size gives 36, and the result is then clamped: "100" gives 72 and
    // "3" gives 8.
    const qint64 fontSize = parseInteger(v.value(QString::fromLatin1(kLabelPrinterArabicFontSize))).value_or(36);
    settings.arabicFontSize = static_cast<int>(std::clamp<qint64>(fontSize, 8, 72));

    settings.connection = normalisedConnection(text(kLabelPrinterConnection));
    settings.bluetoothAddress = text(kLabelPrinterBluetoothAddress);
    settings.bluetoothName = text(kLabelPrinterBluetoothName);
    settings.windowsPrinter = text(kLabelPrinterWindows);
    settings.usbDevice = decodeUsbDevice(v.value(QString::fromLatin1(kLabelPrinterUsbDevice)));
    co_return settings;
}

// The reads run one after another, each awaited before the next starts, and go straight to
// m_store.
QCoro::Task<QHash<QString, std::optional<QString>>> SessionStore::readAll(QList<const char *> keys)
{
    QHash<QString, std::optional<QString>> values;
    for (const char *key : keys) {
        const QString name = QString::fromLatin1(key);
        std::optional<QString> value = co_await m_store.read(name);
        values.insert(name, value);
    }
    co_return values;
}

// Every key is written on each save, and port, width and font size are written as given;
// labelPrinterSettings checks them again when reading. The USB device is the only key removed when
// it is absent.
QCoro::Task<> SessionStore::setLabelPrinterSettings(LabelPrinterSettings settings)
{
    const QString mode = settings.isLocal() ? QStringLiteral("local") : QStringLiteral("agent");
    co_await write(kLabelPrintMode, mode);
    co_await write(kLabelPrinterHost, settings.host.trimmed());
    co_await write(kLabelPrinterPort, QString::number(settings.port));
    co_await write(kLabelPrinterWidth, QString::number(settings.width));
    co_await write(kLabelPrinterLanguage, settings.language);
    co_await write(kLabelPrinterArabicFontSize, QString::number(settings.arabicFontSize));
    co_await write(kLabelPrinterConnection, normalisedConnection(settings.connection));
    co_await write(kLabelPrinterBluetoothAddress, settings.bluetoothAddress.trimmed());
    co_await write(kLabelPrinterBluetoothName, settings.bluetoothName.trimmed());
    co_await write(kLabelPrinterWindows, settings.windowsPrinter.trimmed());
    if (settings.usbDevice) {
        const QString device =
            QString::fromUtf8(QJsonDocument(settings.usbDevice->toJson()).toJson(QJsonDocument::Compact));
        co_await write(kLabelPrinterUsbDevice, device);
    } else
        co_await remove(kLabelPrinterUsbDevice);
}
