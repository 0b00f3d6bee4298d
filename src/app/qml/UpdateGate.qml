import QtQuick
import Tavelo

// Wraps every page: the page itself, the updates screen when it is open (updates.openScreen()),
// and the update banner, which floats above every screen and dialog in the top-left corner,
// also in right-to-left layouts. While the banner is shown the pages start below it, so it never
// hides what stands in that corner (the back button of a left-to-right page).
Item {
    id: gate
    property string baseUrl
    property string labelsLocale
    property var settings: ({})
    property bool busy: false
    default property alias content: pageSlot.data

    UpdateGateViewModel {
        id: gateModel
        objectName: "updateGateModel"
        services: updates
        settings: gate.settings
        busy: gate.busy
        locale: gate.labelsLocale
    }

    // Room kept free above the pages for the banner, while it is shown.
    readonly property real bannerInset: banner.visible ? banner.y + banner.height + 8 : 0

    Item {
        id: pageSlot
        anchors.fill: parent
        anchors.topMargin: gate.bannerInset
    }

    Loader {
        id: screenLoader
        objectName: "updatesScreenLoader"
        anchors.fill: parent
        anchors.topMargin: gate.bannerInset
        active: updates !== null && updates.screenOpen
        sourceComponent: UpdatesPage {
            services: updates
            settings: gate.settings
            labelsLocale: gate.labelsLocale
            onBack: updates.closeScreen()
        }
    }

    UpdateBanner {
        id: banner
        model: gateModel
        onDetailsRequested: details.open()
    }

    UpdateDetailsDialog {
        id: details
        model: gateModel
    }
}
