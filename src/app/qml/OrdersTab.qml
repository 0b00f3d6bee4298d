import QtQuick

// The orders tab: an empty page for now.
Item {
}
