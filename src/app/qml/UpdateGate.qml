import QtQuick

// Wraps every page; the update banner will float above the page (top-left in both
// directions). For now it only holds the page and receives its inputs.
Item {
    id: gate
    property string baseUrl
    property string labelsLocale
    property var settings: ({})
    property bool busy: false
    default property alias content: pageSlot.data

    Item {
        id: pageSlot
        anchors.fill: parent
    }
}
