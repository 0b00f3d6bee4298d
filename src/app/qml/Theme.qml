pragma Singleton
import QtQuick

// The application's colours, derived by hand from the seed 0xFF6D4C41 (a warm brown) as a
// light tonal scheme, and the shared measures (square corners, 50 px outlined buttons).
QtObject {
    readonly property color seed: "#6D4C41"
    readonly property color primary: "#7D5444"
    readonly property color textOnPrimary: "#FFFFFF"
    readonly property color primaryContainer: "#FFDBCF"
    readonly property color textOnPrimaryContainer: "#311208"
    readonly property color secondary: "#77574C"
    readonly property color secondaryContainer: "#FFDBCF"
    readonly property color background: "#FAF7F2"
    readonly property color surface: "#FFFFFF"
    readonly property color textColor: "#221A17"
    readonly property color textMuted: "#53433E"
    readonly property color outline: "#85736D"
    readonly property color outlineVariant: "#D8C2BB"
    // Text and icons of a control that cannot be used: the text colour at 38 %, lighter than
    // any enabled control's.
    readonly property color disabledContent: "#61221A17"
    readonly property color error: "#BA1A1A"
    readonly property color success: "#2E7D32"
    readonly property color warning: "#B26A00"
    readonly property color errorContainer: "#FFDAD6"
    readonly property color textOnErrorContainer: "#410002"
    readonly property color warningContainer: "#FFF1DE"
    // Status colours: online and free tables green, offline and occupied tables orange,
    // reserved tables blue.
    readonly property color statusGreen: "#2E7D32"
    readonly property color statusOrange: "#E8710A"
    readonly property color statusBlue: "#1565C0"
    // Orders: paid and confirmed green, still to pay and waiting amber, kiosk blue (the
    // kiosk box and details use the deeper blue).
    readonly property color statusPaid: "#15803D"
    readonly property color statusAmber: "#B45309"
    readonly property color kioskBlue: "#0369A1"
    readonly property color kioskDeepBlue: "#075985"
    readonly property color unpaidContainer: "#FFF7E8"
    readonly property color kioskContainer: "#EAF5FC"
    readonly property var tableStatusColors: ({
        "occupied": statusOrange,
        "reserved": statusBlue,
        "free": statusGreen
    })

    readonly property int radius: 0
    readonly property int buttonHeight: 50
    readonly property int spacing: 16
    readonly property int smallSpacing: 8
    readonly property int titleSize: 22
    readonly property int bodySize: 15
}
