import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    title: "Tavelo"
    width: 1400
    height: 900
    visible: true
}
