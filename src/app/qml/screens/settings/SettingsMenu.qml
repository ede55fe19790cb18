// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import LumenoAvmesh

// The settings menu behind the admin gate: switch synchronisation, the
// three catalog editors and the scenes. A hidden entry takes no space.
ColumnLayout {
    id: menu
    spacing: Theme.spacingMedium

    // Whether the stored model has been read, and whether there is one (a
    // synchronisation was tried, successful or not). The editors that need
    // a synchronised switch hide only once the store says there is none.
    property bool modelRead: false
    property bool modelStored: false
    readonly property bool switchKnown: !modelRead || modelStored

    function _readFromStorage() {
        SwitchSettings.isModelStored().then(function (stored) {
            menu.modelStored = stored
            menu.modelRead = true
        })
    }

    // Shows the page (one of Screens' components) in a new modal bottom
    // sheet; returns the sheet.
    function showPage(page: Component): T.Drawer {
        return Navigation.openSheet(page)
    }

    function showAlert(message: string, buttonText: string, onAcknowledged): T.Dialog {
        return Navigation.showAlert(message, buttonText, onAcknowledged)
    }

    // The editors replace the settings sheet: close it first, so the
    // editor's sheet is the only one open.
    function _openEditor(editor: int) {
        Navigation.closeTop()
        showPage(Screens.component(editor))
    }

    // The Synch Switch button's way in; the first run comes here too.
    function openSynchSwitch() {
        showAlert("Please re-power Cisco switch before Synchronizing switch", "Ok- I will",
                  function () { menu.showPage(Screens.component(Screens.SynchSwitch)) })
    }

    Component.onCompleted: {
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        _readFromStorage()
    }

    component MenuButton: SetupButton {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Theme.menuButtonWidth
        Layout.preferredHeight: Theme.menuButtonHeight
        raised: true
    }

    Item { Layout.preferredHeight: 8 }

    MenuButton {
        objectName: "synchSwitchButton"
        iconName: "router"
        label: "Synch Switch"
        onClicked: menu.openSynchSwitch()
    }
    MenuButton {
        objectName: "addZonesButton"
        visible: menu.switchKnown
        iconName: "workspaces"
        label: "Add Zones"
        onClicked: menu._openEditor(Screens.ZoneEditor)
    }
    MenuButton {
        objectName: "addDisplaysButton"
        visible: ZoneNamesModel.count > 0
        iconName: "tv"
        label: "Add Displays"
        onClicked: menu._openEditor(Screens.DisplayEditor)
    }
    MenuButton {
        objectName: "addVideoSourcesButton"
        visible: menu.switchKnown
        iconName: "settings_input_hdmi"
        label: "Add Video Sources"
        onClicked: menu._openEditor(Screens.SourceEditor)
    }
    MenuButton {
        objectName: "scenesButton"
        visible: DisplayInfoModel.count > 0
        iconName: "theaters"
        label: "Scenes"
        onClicked: menu._openEditor(Screens.SceneEditor)
    }
    MenuButton {
        objectName: "cancelButton"
        iconName: "cancel"
        label: "CANCEL"
        onClicked: {
            AdminSession.close()
            UserInterfaceModel.showAdmin()
            Navigation.closeTop()
        }
    }

    Item { Layout.preferredHeight: 8 }
}
