/*
 * Builds transcript markers for a text style from one list of names in a fixed order: bold,
 * underline, reverse, font, size. The list is either bracketed one by one or joined with commas.
 */
#include "printing/text_style.h"

#include <QStringList>

namespace {

QStringList markerNames(const TextStyle &style)
{
    QStringList names;
    if (style.bold)
        names << QStringLiteral("B");
    // An underline value of 2 or more gives U2.
    if (style.underline == 1)
        names << QStringLiteral("U");
    else if (style.underline >= 2)
        names << QStringLiteral("U2");
    if (style.reverse)
        names << QStringLiteral("INV");
    if (style.fontB)
        names << QStringLiteral("FB");
    // Equal multipliers give one name, such as "2x", and none at 1. Unequal ones give "WxH", so
    // width 2 and height 1 give "2x1".
    if (style.widthMultiplier == style.heightMultiplier) {
        if (style.widthMultiplier > 1)
            names << QStringLiteral("%1x").arg(style.widthMultiplier);
    } else {
        names << QStringLiteral("%1x%2").arg(style.widthMultiplier).arg(style.heightMultiplier);
    }
    return names;
}

} // namespace

QString TextStyle::markers() const
{
    QString text;
    for (const QString &name : markerNames(*this))
        text += u'[' + name + u']';
    return text;
}

QString TextStyle::markerList() const
{
    return markerNames(*this).join(u',');
}
