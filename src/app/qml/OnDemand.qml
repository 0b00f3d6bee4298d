import QtQuick

// A sheet, dialog or tab that is made the first time it is needed, then kept.
Loader {
    active: false

    // The object, made now if it was not yet.
    function made() {
        active = true
        return item
    }
}
