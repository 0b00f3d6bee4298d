import QtQuick
import QtQuick.Controls
import Tavelo

// The updates page as far as it goes for now: its title and the way back.
Page {
    id: page
    objectName: "updatesPage"
    signal message(string text, int durationMs)
    signal closeRequested()
    background: Rectangle { color: Theme.background }

    ProfileViewModel {
        id: profile
        services: screens
    }

    header: AppTitleBar {
        title: profile.updatesTitle
        backVisible: true
        onBack: page.closeRequested()
    }
}
