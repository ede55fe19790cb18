// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// Switch synchronisation: the address form, the scan, then the detected
// switch's front panel and Save, which stores the counted ports.
ColumnLayout {
    id: screen
    spacing: 14

    readonly property bool ipFormVisible: UserInterfaceModel.ipFormVisible
    readonly property bool scanning: SnmpModel.status === SnmpModel.Detecting
    // No supported switch answered: the failure text, "Exit" and no Save.
    readonly property bool notFound: SnmpModel.status === SnmpModel.NoSwitch
    readonly property string switchModel: SnmpModel.switchModel
    readonly property bool showResult: !ipFormVisible && !scanning

    // Why the last Save stored nothing; empty while there is nothing to say.
    property string saveMessage: ""
    property bool saving: false

    // The front-panel view for a model text; "" when none fits.
    function showNetworkSwitch(model: string): string {
        return SiteRules.frontPanelView(model)
    }

    readonly property string frontPanelView: showNetworkSwitch(switchModel)

    // Stores the counts only when they describe a site, and closes only once
    // they are stored; otherwise the sheet stays with the reason.
    function save() {
        if (saving)
            return
        saving = true
        saveMessage = ""
        const self = screen
        SwitchSettings.saveTxRxCount().then(function (problem) {
            try {
                self.saving = false
                self.saveMessage = problem
            } catch (e) {
                return // the sheet was closed meanwhile
            }
            if (problem === "") {
                UserInterfaceModel.showIP()
                Navigation.closeAll()
            }
        })
    }

    Item { Layout.preferredHeight: 6 }

    // A hidden form is discarded and starts afresh, start hook included.
    Loader {
        objectName: "ipEntryFormLoader"
        Layout.alignment: Qt.AlignHCenter
        active: screen.ipFormVisible
        visible: active
        sourceComponent: Screens.component(Screens.IpEntryForm)
    }

    Label {
        textFormat: Text.PlainText
        objectName: "switchModelLine"
        Layout.alignment: Qt.AlignHCenter
        visible: screen.showResult
        text: screen.switchModel
        Accessible.name: text
        Accessible.description: SnmpModel.errorString
        color: Theme.text
        font.pixelSize: Theme.fontHeading
        font.bold: true
    }

    Loader {
        objectName: "frontPanelLoader"
        Layout.alignment: Qt.AlignHCenter
        active: screen.showResult && screen.frontPanelView !== ""
        visible: active
        sourceComponent: active ? Screens.frontPanel(screen.switchModel) : null
    }

    Label {
        textFormat: Text.PlainText
        objectName: "switchNotDetected"
        Layout.alignment: Qt.AlignHCenter
        visible: screen.showResult && screen.frontPanelView === ""
        text: "Switch Not Detected"
        color: Theme.text
        font.pixelSize: Theme.fontHeading
    }

    WaveSpinner {
        objectName: "spinner"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 20
        visible: screen.scanning
        running: visible
    }

    Label {
        textFormat: Text.PlainText
        objectName: "scanningLine"
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 20
        visible: screen.scanning
        text: "Scanning Network Switch | " + SnmpModel.switchAddress
        color: Theme.text
        font.pixelSize: Theme.fontZoneButton
    }

    SetupButton {
        objectName: "exitButton"
        Layout.alignment: Qt.AlignHCenter
        visible: screen.showResult && screen.notFound
        iconName: "exit_to_app"
        label: "Exit"
        onClicked: UserInterfaceModel.showIP()
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: Theme.spacingWide
        visible: screen.showResult && !screen.notFound

        SetupButton {
            objectName: "cancelButton"
            iconName: "error"
            label: "Cancel"
            // Back to the menu beneath; the result view stays for next time.
            // This screen's sheet is the top one while its buttons can be pressed.
            onClicked: Navigation.closeTop()
        }
        SetupButton {
            objectName: "saveButton"
            iconName: "exit_to_app"
            label: "Save"
            enabled: !screen.saving
            onClicked: screen.save()
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "saveMessage"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 600
        visible: screen.showResult && screen.saveMessage !== ""
        text: screen.saveMessage
        color: Theme.error
        font.pixelSize: Theme.fontButton
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    Item { Layout.preferredHeight: 6 }
}
