import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavelo

// The update banner: a small raised panel in the update colour with white content, 8 px from
// the top-left corner of the window (explicit coordinates, so right-to-left layouts keep it
// there), above every page and dialog. Tapping it outside its button opens the details.
Popup {
    id: banner
    objectName: "updateBanner"
    property UpdateGateViewModel model
    signal detailsRequested()

    parent: Overlay.overlay
    x: 8
    y: 8
    z: 1000
    visible: model !== null && model.bannerVisible
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    // It stands where it belongs at once, without the popup's scaling entrance.
    enter: Transition {}
    exit: Transition {}
    padding: Theme.smallSpacing
    leftPadding: 12
    rightPadding: 12
    width: Math.min(360, implicitWidth)
    // A fingertip's height at least: it is tapped for its details.
    height: Math.max(44, implicitHeight)

    background: Item {
        // A darker copy under the panel stands for its elevation.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            radius: 4
            color: "#40000000"
        }
        Rectangle {
            objectName: "updateBannerPanel"
            anchors.fill: parent
            radius: 4
            color: banner.model ? banner.model.bannerColor : "transparent"
        }
        MouseArea {
            objectName: "updateBannerArea"
            anchors.fill: parent
            onClicked: banner.detailsRequested()
            Accessible.role: Accessible.Button
            Accessible.name: banner.model ? banner.model.bannerText : ""
            Accessible.onPressAction: banner.detailsRequested()
        }
    }

    contentItem: RowLayout {
        spacing: Theme.smallSpacing

        AppIcon {
            objectName: "updateBannerIcon"
            name: banner.model ? banner.model.bannerIcon : ""
            color: "white"
            Layout.alignment: Qt.AlignVCenter
        }
        Label {
            objectName: "updateBannerText"
            text: banner.model ? banner.model.bannerText : ""
            color: "white"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.maximumWidth: 360 - 3 * Theme.smallSpacing - 24 - 96
        }
        ProgressBar {
            objectName: "updateBannerProgress"
            visible: banner.model && banner.model.trailing === "progress"
            value: banner.model ? banner.model.progress : 0
            Layout.preferredWidth: 72
            Material.accent: "white"
        }
        BusyIndicator {
            objectName: "updateBannerSpinner"
            visible: banner.model && banner.model.trailing === "spinner"
            running: visible
            padding: 0
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Material.accent: "white"
        }
        Button {
            Accessible.onPressAction: clicked()
            objectName: "updateBannerInstall"
            visible: banner.model && banner.model.trailing === "install"
            flat: true
            text: banner.model ? banner.model.labels["installAction"] : ""
            enabled: banner.model && banner.model.installEnabled
            Material.foreground: "white"
            onClicked: banner.model.install()
        }
        Button {
            Accessible.onPressAction: clicked()
            objectName: "updateBannerRetry"
            visible: banner.model && banner.model.trailing === "retry"
            flat: true
            text: banner.model ? banner.model.labels["retry"] : ""
            Material.foreground: "white"
            onClicked: banner.model.retry()
        }
        Label {
            objectName: "updateBannerCountdown"
            visible: banner.model && banner.model.trailing === "countdown"
            text: banner.model ? banner.model.countdownText : ""
            color: "white"
            font.bold: true
        }
    }
}
