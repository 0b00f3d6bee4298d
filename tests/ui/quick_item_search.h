#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Finds an item by objectName through object children and visual children, so items of popups
// and repeated rows are found as well.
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

// Types each character as one key press into the window's focused item.
inline void typeText(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Presses the middle of a visible, enabled item.
inline void clickItem(QQuickWindow *window, QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isVisible());
    QVERIFY(item->isEnabled());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}
