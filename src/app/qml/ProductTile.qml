import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A product: with pictures, the picture (or a cup on a neutral background), the label on at
// most two lines, the price and an add icon; without, one row with the label and the price.
// A grid shows dozens of tiles: their texts are plain texts, at the 14 pixels the style gives
// a label.
AbstractButton {
    Accessible.onPressAction: clicked()
    id: tile
    property string label
    property string price
    property string imageUrl
    property bool showImage: true

    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    padding: 0

    background: Rectangle {
        color: tile.down ? Theme.primaryContainer : Theme.surface
        radius: Theme.radius
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? Theme.primary
                                       : Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.7)
    }

    // Only the variant shown is made: a grid of these creates dozens at once.
    contentItem: Loader {
        clip: true
        sourceComponent: tile.showImage ? pictureContent : rowContent
    }

    Component {
        id: pictureContent
        Item {
            FontMetrics {
                id: fontMetrics
                font.bold: true
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0

                Rectangle {
                    objectName: "productPicture"
                    color: "#EFE8E3"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    AppIcon {
                        anchors.centerIn: parent
                        visible: picture.status !== Image.Ready
                        name: "cup"
                        size: Math.min(40, parent.height * 0.5)
                        color: Theme.outline
                    }
                    Image {
                        id: picture
                        anchors.fill: parent
                        source: tile.showImage ? tile.imageUrl : ""
                        visible: status === Image.Ready
                        asynchronous: true
                        cache: true
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: Math.ceil(width)
                        sourceSize.height: Math.ceil(height)
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Layout.margins: 8
                    Text {
                        objectName: "productLabel"
                        text: tile.label
                        font.bold: true
                        font.pixelSize: 14
                        color: Theme.textColor
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        Layout.preferredHeight: 2 * fontMetrics.lineSpacing
                        verticalAlignment: Text.AlignTop
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "productPrice"
                            text: tile.price
                            color: Theme.primary
                            font.bold: true
                            font.pixelSize: 14
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        AppIcon {
                            name: "addCircle"
                            color: Theme.primary
                        }
                    }
                }
            }
        }
    }

    // A wide window shows a hundred of these at once: two texts on anchors, no layout.
    Component {
        id: rowContent
        Item {
            Text {
                id: rowPrice
                objectName: "productRowPrice"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: tile.price
                color: Theme.primary
                font.bold: true
                font.pixelSize: 14
            }
            Text {
                objectName: "productRowLabel"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: rowPrice.left
                anchors.rightMargin: Theme.smallSpacing
                anchors.verticalCenter: parent.verticalCenter
                text: tile.label
                color: Theme.textColor
                font.bold: true
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
}
