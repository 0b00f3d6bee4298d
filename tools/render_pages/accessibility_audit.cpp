/*
 * Finds the controls of a window that a screen reader cannot name and the tappable controls
 * smaller than 44 × 44. walkWindow walks the visible item tree from the window's content item,
 * then from the overlay if it hangs elsewhere, and runs one check on each item shown. The checks
 * use focusable and clickable to decide which items are controls, accessibleName to read what a
 * screen reader would say, and pathOf and typeOf to build the reported text. Results have
 * duplicates removed, so identical entries are reported once.
 */
#include "accessibility_audit.h"

#include <QAccessible>
#include <QQuickItem>

namespace accessibilityaudit {

namespace {

// Marked as no control of its own (Accessible.ignored), such as a layer that keeps clicks from
// the page underneath.
bool ignoredByScreenReaders(const QQuickItem &item)
{
    // Only the first accessibility attached object among the children is read; without one, the
    // item counts as not ignored.
    for (const QObject *child : item.children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property("ignored").toBool();
    }
    return false;
}

bool shownToTheUser(const QQuickItem &item)
{
    // An item that fails any of these tests is skipped along with all its descendants, so an
    // invisible, disabled, fully transparent or zero-sized parent also hides its children.
    return item.isVisible() && item.isEnabled() && item.opacity() > 0 && item.width() > 0 && item.height() > 0;
}

bool focusable(const QQuickItem &item)
{
    // Text inputs always count, whatever their focus settings.
    if (item.inherits("QQuickTextInput") || item.inherits("QQuickTextEdit"))
        return true;
    const QVariant policy = item.property("focusPolicy");
    // Controls that have a focusPolicy property are judged by it alone; other items count only if
    // they take focus on Tab.
    if (policy.isValid())
        return policy.toInt() != Qt::NoFocus;
    return item.activeFocusOnTab();
}

bool clickable(const QQuickItem &item)
{
    if (item.inherits("QQuickAbstractButton"))
        return true;
    if (item.inherits("QQuickMouseArea"))
        return true;
    // A tap handler makes its parent item clickable only while the handler is enabled.
    for (const QObject *child : item.children()) {
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
            return true;
    }
    return false;
}

QString accessibleName(QQuickItem &item)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&item);
    if (!accessible)
        return {};
    // A password field never has a name: screen readers read its description.
    const QAccessible::Text text = accessible->state().passwordEdit ? QAccessible::Description : QAccessible::Name;
    return accessible->text(text).trimmed();
}

QString pathOf(const QQuickItem &item)
{
    QStringList names;
    // Every named item from this one up to the root is listed, root first; unnamed ancestors are
    // left out, so a button "ok" in a page "login" gives "login/ok".
    for (const QQuickItem *at = &item; at; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            names.prepend(at->objectName());
    }
    return names.isEmpty() ? QStringLiteral("(unnamed object)") : names.join(QLatin1Char('/'));
}

QString typeOf(const QQuickItem &item)
{
    QString type = QString::fromLatin1(item.metaObject()->className());
    // A type declared in QML has a generated class name such as "AppButton_QMLTYPE_12", which
    // gives "AppButton". A name that starts with the marker is kept whole, because index 0 is not
    // greater than 0.
    const qsizetype generated = type.indexOf(QLatin1String("_QMLTYPE_"));
    return generated > 0 ? type.left(generated) : type;
}

template <typename Check>
void walk(QQuickItem &item, QStringList &found, const Check &check)
{
    // The check runs on the item before its children, so the results follow tree order.
    if (!shownToTheUser(item))
        return;
    check(item, found);
    for (QQuickItem *child : item.childItems())
        walk(*child, found, check);
}

template <typename Check>
QStringList walkWindow(QQuickWindow &window, const Check &check)
{
    QStringList found;
    // The pages, then the sheets and dialogs above them (walked with the pages when the overlay
    // hangs under the window's root item, as it does in an ApplicationWindow).
    QQuickItem *root = window.contentItem();
    walk(*root, found, check);
    auto *overlay = window.property("overlay").value<QQuickItem *>();
    // Without this test, an overlay under the root item would be walked twice.
    if (overlay && !root->isAncestorOf(overlay))
        walk(*overlay, found, check);
    found.removeDuplicates();
    return found;
}

constexpr qreal kSmallestTapTarget = 44;

} // namespace

QStringList unnamedControls(QQuickWindow &window)
{
    return walkWindow(window, [](QQuickItem &item, QStringList &found) {
        if ((focusable(item) || clickable(item)) && !ignoredByScreenReaders(item) && accessibleName(item).isEmpty())
            found.append(QStringLiteral("%1 (%2)").arg(pathOf(item), typeOf(item)));
    });
}

QStringList smallTapTargets(QQuickWindow &window)
{
    return walkWindow(window, [](QQuickItem &item, QStringList &found) {
        if (!clickable(item) || ignoredByScreenReaders(item))
            return;
        // Either side too short is enough: a control of 40 × 48 is reported.
        if (item.width() < kSmallestTapTarget || item.height() < kSmallestTapTarget)
            found.append(
                QStringLiteral("%1 (%2) %3×%4").arg(pathOf(item), typeOf(item)).arg(item.width()).arg(item.height()));
    });
}

} // namespace accessibilityaudit
