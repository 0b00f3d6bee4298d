#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Whether the terminal is being driven from the keyboard right now: a key press turns it on, a
// press of the mouse, a pen or a finger turns it off. The focus frame shows only then, so a
// keyboard user always sees where the focus is and a waiter tapping the screen never does.
// It also gives every button the keyboard's usual meaning of Enter: Enter (or the keypad's)
// presses the focused button, as Space does.
class InputMode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keyboard READ keyboard NOTIFY keyboardChanged)

public:
    // Watches the events of the whole application.
    explicit InputMode(QObject *parent = nullptr);

    [[nodiscard]] bool keyboard() const { return m_keyboard; }

signals:
    void keyboardChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setKeyboard(bool keyboard);
    bool pressesFocusedButton(QObject *watched, const QKeyEvent &event);

    bool m_keyboard = false;
    // The release of an Enter that pressed a button goes nowhere.
    bool m_swallowEnterRelease = false;
};
