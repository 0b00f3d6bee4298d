/*
 * Installs itself as an application-wide event filter that tracks whether the keyboard or a
 * pointer was used last, and lets Return or Enter click the focused, enabled button by sending it
 * a Space press and release. The Enter release that follows such a click is then swallowed.
 */
#include "ui/input_mode.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QQuickItem>

InputMode::InputMode(QObject *parent) : QObject(parent)
{
    // An application filter sees events for every object before they are delivered. With no
    // application yet, nothing is watched and keyboard stays false.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool InputMode::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setKeyboard(true);
        // Returning true stops the Enter press here, so the button never also receives the
        // original key.
        if (pressesFocusedButton(watched, static_cast<const QKeyEvent &>(*event)))
            return true;
        break;
    case QEvent::KeyRelease: {
        const int key = static_cast<const QKeyEvent &>(*event).key();
        // Only the first Return or Enter release after a synthesized click is eaten. Clearing the
        // flag lets later releases pass as usual.
        if (m_swallowEnterRelease && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            m_swallowEnterRelease = false;
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setKeyboard(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool InputMode::pressesFocusedButton(QObject *watched, const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    // The keypad modifier is masked out so the keypad's Enter counts. Any other modifier, or an
    // auto-repeated press, leaves the event alone, so holding Enter clicks once.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || event.isAutoRepeat())
        return false;
    auto *item = qobject_cast<QQuickItem *>(watched);
    // The filter sees the event for whichever object receives it. Only an enabled button holding
    // active focus is clicked.
    if (!item || !item->hasActiveFocus() || !item->isEnabled() || !item->inherits("QQuickAbstractButton"))
        return false;
    // A button is pressed from the keyboard by Space: a whole click of it, at once, so the
    // button is pressed even when the click moves the focus away before Enter is let go.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &press);
    QCoreApplication::sendEvent(item, &release);
    // The synthetic Space release does not clear this flag, because the release check only matches
    // Return and Enter.
    m_swallowEnterRelease = true;
    return true;
}

void InputMode::setKeyboard(bool keyboard)
{
    // Emits only on a real change, so a run of key presses costs a single notification.
    if (m_keyboard == keyboard)
        return;
    m_keyboard = keyboard;
    emit keyboardChanged();
}
