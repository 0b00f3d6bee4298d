/*
 * Mirrors Qt's accessibility activation into the active property, observing from construction to
 * destruction and announcing each change one event-loop turn late.
 */
#include "ui/screen_reader.h"

ScreenReader::ScreenReader(QObject *parent) : QObject(parent), m_active(QAccessible::isActive())
{
    QAccessible::installActivationObserver(this);
}

ScreenReader::~ScreenReader()
{
    QAccessible::removeActivationObserver(this);
}

void ScreenReader::accessibilityActiveChanged(bool active)
{
    // After the observers installed later (the controls made since) have run.
    QMetaObject::invokeMethod(
        this,
        [this, active] {
            // Repeated notifications of the same value emit nothing.
            if (m_active == active)
                return;
            m_active = active;
            emit activeChanged();
        },
        Qt::QueuedConnection);
}
