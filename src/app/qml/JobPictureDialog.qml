import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavelo

// The picture of one queued job as it will print: the paper at the printer's width, one screen
// pixel per printer dot while it fits, scrolled from the top.
Dialog {
    id: dialog
    // Opens the dialog on the job with this id.
    function showJob(jobId) {
        picture.show(jobId)
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    // The room around the paper: the dialog's padding, the margins and the scroll bar.
    readonly property real frame: leftPadding + rightPadding + 2 * Theme.smallSpacing + 16
    readonly property real paperScale: parent ? Math.min(1, (parent.width - 48 - frame) / Math.max(1, picture.dotWidth)) : 1
    width: parent ? Math.min(parent.width - 48, Math.max(420, picture.dotWidth * paperScale + frame)) : 480
    height: parent ? parent.height - 48 : 600
    modal: true
    Material.background: Theme.surface
    background: Rectangle {
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant
    }
    onClosed: picture.hide()

    header: RowLayout {
        spacing: Theme.smallSpacing
        Label {
            objectName: "jobPictureTitle"
            text: picture.title
            font.pixelSize: 18
            font.bold: true
            color: Theme.textColor
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            topPadding: Theme.spacing
            // A layout margin, not a padding: it moves to the right in right-to-left pages.
            Layout.leftMargin: Theme.spacing * 1.5
            Layout.fillWidth: true
        }
        ToolButton {
            Accessible.onPressAction: clicked()
            objectName: "jobPictureClose"
            implicitWidth: 48
            implicitHeight: 48
            Layout.topMargin: Theme.smallSpacing
            Layout.rightMargin: Theme.smallSpacing
            ToolTip.visible: hovered
            ToolTip.text: shell.strings["close"] || ""
            Accessible.name: ToolTip.text
            contentItem: AppIcon { name: "close"; size: 22; color: Theme.textColor }
            onClicked: dialog.close()
        }
    }

    JobPictureViewModel {
        id: picture
        objectName: "jobPictureViewModel"
        services: screens
    }
    Component.onDestruction: picture.close()

    Rectangle {
        anchors.fill: parent
        color: Theme.background

        BusyIndicator {
            objectName: "jobPictureLoading"
            anchors.centerIn: parent
            visible: picture.loading
            running: visible
        }
        Label {
            objectName: "jobPictureError"
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacing
            visible: !picture.loading && picture.error.length > 0
            text: picture.error
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        ListView {
            id: strips
            objectName: "jobPictureStrips"
            anchors.fill: parent
            anchors.margins: Theme.smallSpacing
            visible: !picture.loading && picture.error.length === 0
            clip: true
            model: picture.strips
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            // The paper reads the same in every language: it is never mirrored.
            LayoutMirroring.enabled: false
            delegate: JobPictureItem {
                required property var modelData
                x: Math.max(0, (strips.width - width) / 2)
                width: picture.dotWidth * dialog.paperScale
                height: modelData.height * dialog.paperScale
                image: modelData.image
            }
            footer: Label {
                objectName: "jobPictureNote"
                width: strips.width
                visible: text.length > 0
                text: picture.note
                color: Theme.textMuted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                topPadding: Theme.smallSpacing
            }
        }
    }
}
