/*
 * Picks a record's name in one language, giving the supplied fallback when that language has no
 * entry or its text is blank.
 */
#include "models/localized_name.h"

namespace {

QString nonBlankOr(const QString &name, const QString &fallback)
{
    // Whitespace-only names count as missing, yet a name that is used is returned untrimmed.
    return name.trimmed().isEmpty() ? fallback : name;
}

} // namespace

QString localizedName(const LocalizedNames &names, const QString &fallback, const QString &language)
{
    return nonBlankOr(names.value(language), fallback);
}

QString localizedName(const QHash<QString, QString> &names, const QString &fallback, const QString &language)
{
    return nonBlankOr(names.value(language), fallback);
}

QString localizedName(const QVariantMap &names, const QString &fallback, const QString &language)
{
    const QVariant name = names.value(language);
    // A QVariantMap entry may hold any type; anything but a string, such as a number, gives the
    // fallback rather than a converted text.
    if (name.typeId() != QMetaType::QString)
        return fallback;
    return nonBlankOr(name.toString(), fallback);
}
