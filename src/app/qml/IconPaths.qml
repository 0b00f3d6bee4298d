pragma Singleton
import QtQuick

// The outlines of the line icons on their 24-unit grid, by name: one table for every icon
// of every page, rather than one per icon drawn.
QtObject {
    readonly property var paths: ({
        "refresh": "M19 12 A7 7 0 1 1 16.95 7.05 M17.5 3 L17.2 7.3 L12.9 7",
        "mail": "M3 6 H21 V18 H3 Z M3 6 L12 13 L21 6",
        "dialpad": "M6 4.5 h0.01 M12 4.5 h0.01 M18 4.5 h0.01 M6 10 h0.01 M12 10 h0.01 M18 10 h0.01"
                   + " M6 15.5 h0.01 M12 15.5 h0.01 M18 15.5 h0.01 M12 21 h0.01",
        "login": "M14 4 H19 V20 H14 M4 12 H14 M10 8 L14 12 L10 16",
        "device": "M7 3 H17 V21 H7 Z M11 18 H13",
        "language": "M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z M3.5 9 H20.5 M3.5 15 H20.5"
                    + " M12 3 C8.5 6.5 8.5 17.5 12 21 M12 3 C15.5 6.5 15.5 17.5 12 21",
        "link": "M10 14 L14 10 M8.5 11.5 L6.5 13.5 A3.5 3.5 0 0 0 11.5 18.5 L13.5 16.5"
                + " M15.5 12.5 L17.5 10.5 A3.5 3.5 0 0 0 12.5 5.5 L10.5 7.5",
        "person": "M12 12 A4 4 0 1 0 12 4 A4 4 0 1 0 12 12 Z M4 21 C4 16.5 7.5 14.5 12 14.5"
                  + " C16.5 14.5 20 16.5 20 21",
        "check": "M5 12.5 L10 17.5 L19 7",
        "table": "M3 8 H21 V11 H3 Z M6 11 V20 M18 11 V20",
        "receipt": "M6 3 H18 V21 L15 19 L12 21 L9 19 L6 21 Z M9 8 H15 M9 12 H15 M9 16 H13",
        "people": "M9 11 A3.5 3.5 0 1 0 9 4 A3.5 3.5 0 1 0 9 11 Z M2.5 20 C2.5 16 5.5 14 9 14 C12.5 14 15.5 16 15.5 20"
                  + " M16 4.3 A3.5 3.5 0 0 1 16 10.7 M18 14.3 C20 15 21.5 17 21.5 20",
        "cloudOff": "M7 18 H17 A4 4 0 0 0 17.5 10 A6 6 0 0 0 6.5 9.2 A4.5 4.5 0 0 0 7 18 Z M3 3 L21 21",
        "lock": "M5 11 H19 V21 H5 Z M8 11 V7.5 A4 4 0 0 1 16 7.5 V11 M12 15 V17",
        "search": "M10.5 17 A6.5 6.5 0 1 0 10.5 4 A6.5 6.5 0 1 0 10.5 17 Z M15.5 15.5 L21 21",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "restaurant": "M7 3 V21 M4.5 3 V8 A2.5 2.5 0 0 0 9.5 8 V3 M16.5 21 V3 C19.5 5 19.5 11 16.5 13",
        "takeout": "M7 8 L8.5 21 H15.5 L17 8 M6 8 H18 V5.5 H6 Z M12 5.5 V2.5 H14.5 M7.8 13 H16.2",
        "bag": "M5 8 H19 L18 21 H6 Z M9 11 V6 A3 3 0 0 1 15 6 V11",
        "chevron": "M9 5 L16 12 L9 19",
        "back": "M19 12 H5 M11 6 L5 12 L11 18",
        "book": "M5 4 H19 V18 H7 A2 2 0 0 0 7 22 H19 V18 M5 4 V20",
        "add": "M12 5 V19 M5 12 H19",
        "addCircle": "M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z M12 8 V16 M8 12 H16",
        "removeCircle": "M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z M8 12 H16",
        "delete": "M4 7 H20 M9 7 V4 H15 V7 M6 7 L7 21 H17 L18 7 M10 11 V17 M14 11 V17",
        "note": "M5 3 H15 L19 7 V21 H5 Z M15 3 V7 H19 M8 12 H16 M8 16 H13",
        "kitchen": "M7 14 A4 4 0 0 1 7.5 6.2 A4.5 4.5 0 0 1 16.5 6.2 A4 4 0 0 1 17 14 Z M7 14 V20 H17 V14",
        "payments": "M2 6 H22 V18 H2 Z M12 15 A3 3 0 1 0 12 9 A3 3 0 1 0 12 15 Z M5.5 9 H6.5 M17.5 15 H18.5",
        "print": "M7 9 V3 H17 V9 M7 17 H4 V9 H20 V17 H17 M7 14 H17 V21 H7 Z",
        "cup": "M4 8 H16 V13 A5 5 0 0 1 11 18 H9 A5 5 0 0 1 4 13 Z M16 9.5 H17.5 A2.5 2.5 0 0 1 17.5 14.5 H16"
               + " M7 3 V5 M11 3 V5 M3 21 H17",
        "logout": "M10 4 H5 V20 H10 M10 12 H20 M16 8 L20 12 L16 16",
        "update": "M20 12 A8 8 0 0 1 6.3 17.7 M4 12 A8 8 0 0 1 17.7 6.3 M17.7 2.5 V6.3 H13.9"
                  + " M6.3 21.5 V17.7 H10.1",
        "download": "M12 4 V15 M7.5 10.5 L12 15 L16.5 10.5 M5 19.5 H19",
        "downloadDone": "M5 19.5 H19 M7 11.5 L10.5 15 L17 8.5",
        "install": "M12 3 V13 M8 9 L12 13 L16 9 M4 14 V20 H20 V14",
        "error": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7.5 V13 M12 16.5 h0.01",
        "schedule": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7 V12 L15.5 14",
        "checkCircle": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M8 12.5 L11 15.5 L16.5 9.5"
    })
}
