/*
 * Loads the restaurant the backend starts with from a JSON file or an already parsed object.
 * fromFile reads and parses the file, then hands the object to fromJson and puts the path in front
 * of any fault it throws. fromJson keeps each section as given, turns each `staff` entry into a
 * StaffMember, and refuses a client without a name, two staff members with one id, and two staff
 * members with one non-empty PIN.
 */
#include "restaurant_seed.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <stdexcept>

QString RestaurantSeed::demoPath()
{
    // A Qt resource path, so the demo file is compiled into the binary and needs nothing on disk.
    return QStringLiteral(":/reference_backend/demo_restaurant.json");
}

RestaurantSeed RestaurantSeed::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A file that parses but holds a top-level array is refused here too, not only a syntax error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error(
            (path + QStringLiteral(": not a JSON object (") + error.errorString() + ')').toStdString());
    // fromJson's messages do not name the file, so they are thrown again with the path in front,
    // for example "demo.json: two staff members share a PIN".
    try {
        return fromJson(document.object());
    } catch (const std::runtime_error &fault) {
        throw std::runtime_error((path + QStringLiteral(": ")).toStdString() + fault.what());
    }
}

RestaurantSeed RestaurantSeed::fromJson(const QJsonObject &json)
{
    RestaurantSeed seed;
    seed.m_client = json.value(QLatin1String("client")).toObject();
    if (seed.m_client.value(QLatin1String("name")).toString().isEmpty())
        throw std::runtime_error("the client needs a name");
    // A missing section does not fail: toArray and toObject of an absent key give an empty array
    // or object.
    seed.m_menus = json.value(QLatin1String("menus")).toArray();
    seed.m_tables = json.value(QLatin1String("tables")).toArray();
    seed.m_printer = json.value(QLatin1String("printer")).toObject();
    seed.m_updates = json.value(QLatin1String("updates")).toObject();
    seed.m_settings = json.value(QLatin1String("settings")).toObject();
    seed.m_orders = json.value(QLatin1String("orders")).toArray();
    seed.m_kioskOrders = json.value(QLatin1String("kiosk_orders")).toArray();

    // Sign-in must name exactly one staff member.
    QSet<qint64> ids;
    QSet<QString> pins;
    // An entry that is not an object becomes an empty object, which StaffMember::fromJson refuses
    // because it has no id.
    for (const QJsonValue value : json.value(QLatin1String("staff")).toArray()) {
        const StaffMember staff = StaffMember::fromJson(value.toObject());
        if (ids.contains(staff.id()))
            throw std::runtime_error("two staff members share an id");
        // Several staff members may have an empty PIN, since an empty PIN never signs anyone in.
        // The empty PIN still goes into the set below, but this check skips it.
        if (!staff.pin().isEmpty() && pins.contains(staff.pin()))
            throw std::runtime_error("two staff members share a PIN");
        ids.insert(staff.id());
        pins.insert(staff.pin());
        seed.m_staff.append(staff);
    }
    return seed;
}
