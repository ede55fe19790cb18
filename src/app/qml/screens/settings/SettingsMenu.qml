pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import LumenoAvmesh

// The settings menu behind the admin gate: switch synchronisation and the
// three catalog editors. A hidden entry takes no space.
ColumnLayout {
    id: menu
    spacing: 12

    // Whether the stored model has been read, and whether there is one (a
    // synchronisation was tried, successful or not). The editors that need
    // a synchronised switch hide only once the store says there is none.
    property bool modelRead: false
    property bool modelStored: false
    readonly property bool switchKnown: !modelRead || modelStored

    function _readFromStorage() {
        Settings.readText("model").then(function (value) {
            menu.modelStored = value !== undefined
            menu.modelRead = true
        })
    }

    // Shows the screen at `path` (relative to the module) in a new modal
    // bottom sheet; returns the sheet.
    function showPage(path: string): BottomSheet {
        return Navigation.openSheet(SetupActions.sheetComponent(path))
    }

    function showAlert(message: string, buttonText: string, onAcknowledged): AlertDialog {
        return Navigation.showAlert(message, buttonText, onAcknowledged)
    }

    // The editors replace the settings sheet: close it first, so the
    // editor's sheet is the only one open.
    function _openEditor(path: string) {
        Navigation.closeTop()
        showPage(path)
    }

    Component.onCompleted: {
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        _readFromStorage()
    }

    component MenuButton: SetupButton {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 360
        Layout.preferredHeight: 56
        raised: true
    }

    Item { Layout.preferredHeight: 8 }

    MenuButton {
        objectName: "synchSwitchButton"
        iconName: "router"
        label: "Synch Switch"
        onClicked: menu.showAlert("Please re-power Cisco switch before Synchronizing switch", "Ok- I will",
                                  function () { menu.showPage("screens/settings/SynchSwitch.qml") })
    }
    MenuButton {
        objectName: "addZonesButton"
        visible: menu.switchKnown
        iconName: "workspaces"
        label: "Add Zones"
        onClicked: menu._openEditor("screens/settings/CreateZone.qml")
    }
    MenuButton {
        objectName: "addDisplaysButton"
        visible: ZoneNamesModel.count > 0
        iconName: "tv"
        label: "Add Displays"
        onClicked: menu._openEditor("screens/settings/CreateDisplays.qml")
    }
    MenuButton {
        objectName: "addVideoSourcesButton"
        visible: menu.switchKnown
        iconName: "settings_input_hdmi"
        label: "Add Video Sources"
        onClicked: menu._openEditor("screens/settings/CreateVideoSources.qml")
    }
    MenuButton {
        objectName: "cancelButton"
        iconName: "cancel"
        label: "CANCEL"
        onClicked: {
            UserInterfaceModel.showAdmin()
            Navigation.closeTop()
        }
    }

    Item { Layout.preferredHeight: 8 }
}
