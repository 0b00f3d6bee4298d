import QtQuick
import QtQuick.Controls
import Tavelo

// Wraps every page: the page itself, the updates screen when it is open (updates.openScreen()),
// and the update banner, which floats above every screen and dialog in the top-left corner,
// also in right-to-left layouts.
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

    Item {
        id: pageSlot
        anchors.fill: parent
    }

    Loader {
        id: screenLoader
        objectName: "updatesScreenLoader"
        anchors.fill: parent
        active: updates !== null && updates.screenOpen
        sourceComponent: UpdatesPage {
            services: updates
            settings: gate.settings
            labelsLocale: gate.labelsLocale
            onBack: updates.closeScreen()
        }
    }

    UpdateBanner {
        model: gateModel
        onDetailsRequested: details.open()
    }

    UpdateDetailsDialog {
        id: details
        model: gateModel
    }
}
