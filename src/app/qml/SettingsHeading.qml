import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The heading of one group of settings.
Label {
    font.pixelSize: 16
    font.bold: true
    color: Theme.textColor
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
    topPadding: Theme.smallSpacing
    Layout.fillWidth: true
}
