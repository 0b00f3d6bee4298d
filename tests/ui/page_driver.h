#pragma once

// Finding and driving the items of a page loaded in a window, as a user would: by objectName,
// through clicks and typed keys.

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace pagedriver {

// Looks through object children and visual children, so items of popups and repeated
// rows are found as well.
inline QQuickItem *findItem(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(root);
    if (item && root->objectName() == name)
        return item;
    for (QObject *child : root->children()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    if (item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->parent() == root)
                continue; // already searched as an object child
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
    }
    return nullptr;
}

// An item of the window's pages, or of its popups (sheets and dialogs sit in the overlay).
inline QQuickItem *findInWindow(QQuickWindow *window, const QString &name)
{
    if (QQuickItem *onPage = findItem(window->contentItem(), name))
        return onPage;
    return findItem(window->property("overlay").value<QQuickItem *>(), name);
}

// The text an item of the window shows, or a text naming the missing item.
inline QString textIn(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = findInWindow(window, name);
    return item ? item->property("text").toString() : QStringLiteral("(missing %1)").arg(name);
}

// Types each character as one key press into the window's focused item.
inline void typeText(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Presses the middle of a visible, enabled item.
inline void click(QQuickWindow *window, QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isVisible());
    QVERIFY(item->isEnabled());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// A popup of the window (a sheet, a dialog), by objectName.
inline QObject *findPopup(QQuickWindow *window, const QString &name)
{
    return window->findChild<QObject *>(name);
}

// The popup is open, its opening transition over.
inline bool popupOpened(QQuickWindow *window, const QString &name)
{
    const QObject *popup = findPopup(window, name);
    return popup && popup->property("opened").toBool();
}

// The popup is not shown (or does not exist).
inline bool popupClosed(QQuickWindow *window, const QString &name)
{
    const QObject *popup = findPopup(window, name);
    return !popup || !popup->property("visible").toBool();
}

} // namespace pagedriver
