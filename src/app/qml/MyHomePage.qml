pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The one page of the window: header bar with logo, version and settings,
// the body (zone overview or zone view) and the bottom bar with home.
Page {
    id: page

    // Whether the start hook starts the port-state poller. Tests of other
    // screens turn it off so that no poll runs behind them.
    property bool startsPoller: true

    background: Rectangle { color: "black" }

    Component.onCompleted: {
        Navigation.root = page
        if (page.startsPoller)
            SnmpModel.startPoll()
    }

    // Every opening starts at the password gate.
    function openSettings() {
        UserInterfaceModel.showAdmin()
        Navigation.openSheet(Screens.component(Screens.SettingsSheet),
                             { maxHeightFraction: 1.0, horizontalMargin: 50, verticalMargin: 10 })
    }

    header: Rectangle {
        implicitHeight: 64
        color: "#2C3E50"

        Image {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            fillMode: Image.PreserveAspectFit
            source: "assets/lumeno-logo-white.png"
            Accessible.role: Accessible.Graphic
            Accessible.name: "Lumeno AVMESH"
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Label {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "V6.17.24"
                color: "white"
                font.pixelSize: 16
            }
            ToolButton {
                id: settingsButton
                objectName: "settingsButton"
                text: ""
                contentItem: Icon { name: "settings"; color: "white"; size: 28 }
                background: Rectangle {
                    implicitWidth: 48
                    implicitHeight: 48
                    radius: 24
                    color: settingsButton.down ? "#40FFFFFF" : "transparent"
                }
                Accessible.name: "Settings"
                onClicked: page.openSettings()
            }
        }
    }

    // A new screen each time the body switches, so its start hooks run again.
    Loader {
        objectName: "body"
        anchors.fill: parent
        sourceComponent: Screens.component(UserInterfaceModel.homeVisible ? Screens.Home : Screens.Zones)
    }

    footer: Rectangle {
        implicitHeight: 60
        color: "#2C3E50"

        ToolButton {
            id: homeButton
            objectName: "homeButton"
            anchors.centerIn: parent
            contentItem: Icon { name: "home"; color: "white"; size: 36 }
            background: Rectangle {
                implicitWidth: 52
                implicitHeight: 52
                radius: 26
                color: homeButton.down ? "#40FFFFFF" : "transparent"
            }
            Accessible.name: "Home"
            onClicked: UserInterfaceModel.showHomeScreen()
        }
    }
}
