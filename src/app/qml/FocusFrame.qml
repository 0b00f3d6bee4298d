import QtQuick
import Tavelo

// The frame around the control holding the keyboard focus, drawn above every page, sheet and
// dialog while the terminal is driven from the keyboard. It follows the control as it scrolls or
// slides, in both reading directions.
Rectangle {
    id: frame
    objectName: "focusFrame"
    property Window window
    // The control the frame surrounds: one the user can focus, not the page or list around it.
    readonly property Item target: InputMode.keyboard && window ? framed(window.activeFocusItem) : null

    function framed(item) {
        if (!item || !item.visible || item === window.contentItem)
            return null
        if (item.cursorPosition !== undefined)
            return item // a text field
        if (item.focusPolicy !== undefined)
            return item.focusPolicy !== Qt.NoFocus ? item : null
        return item.activeFocusOnTab ? item : null
    }
    function place() {
        if (!target || !parent)
            return
        const origin = target.mapToItem(parent, 0, 0)
        x = origin.x - 3
        y = origin.y - 3
        width = target.width + 6
        height = target.height + 6
    }

    visible: target !== null
    enabled: false
    z: 1000000
    color: "transparent"
    radius: Theme.radius + 3
    border.width: 3
    border.color: Theme.primary
    onTargetChanged: place()

    // Once per frame while shown: the control may have moved (a list scrolled, a sheet slid in).
    Connections {
        target: frame.visible ? frame.window : null
        function onAfterAnimating() { frame.place() }
    }
}
