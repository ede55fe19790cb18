// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// Switch synchronisation: the address form, the scan, then the detected
// switch's front panel and Save. Everything shown is the survey of the
// submitted address; only Save stores it, with the counts it counted.
ColumnLayout {
    id: screen
    spacing: 14

    readonly property bool ipFormVisible: UserInterfaceModel.ipFormVisible
    readonly property bool scanning: SwitchSurvey.snmp.status === SnmpModel.Detecting
    // No supported switch answered: the failure text, why, "Exit" and no Save.
    readonly property bool notFound: SwitchSurvey.snmp.status === SnmpModel.NoSwitch
    readonly property string switchModel: SwitchSurvey.snmp.switchModel
    readonly property bool showResult: !ipFormVisible && !scanning

    // Why the last Save stored nothing; empty while there is nothing to say.
    property string saveMessage: ""
    property bool saving: false
    // The survey polls the candidate while this screen shows it.
    property bool _watching: false
    // Save's question, while it is asked.
    readonly property Dialog movesQuestion: movesDialog

    // The front-panel view for a model text; "" when none fits.
    function showNetworkSwitch(model: string): string {
        return SiteRules.frontPanelView(model)
    }

    readonly property string frontPanelView: showNetworkSwitch(switchModel)

    function _followSurvey() {
        const wanted = !ipFormVisible
        if (wanted === _watching)
            return
        _watching = wanted
        if (wanted)
            SwitchSurvey.watch()
        else
            SwitchSurvey.unwatch()
    }

    onIpFormVisibleChanged: _followSurvey()
    Component.onCompleted: {
        // A result view with nothing surveyed has nothing to show or save.
        if (!ipFormVisible && SwitchSurvey.address === "")
            UserInterfaceModel.showIP()
        _followSurvey()
    }
    Component.onDestruction: {
        if (_watching)
            SwitchSurvey.unwatch()
    }

    // Stores the counts only when a fresh reading gives ones that describe
    // a site, after asking when they move stored displays; closes only once
    // they are stored, otherwise the sheet stays with the reason.
    function save() {
        if (saving)
            return
        saving = true
        saveMessage = ""
        const self = screen
        SwitchSurvey.save().then(result => self._saveEnded(result))
    }

    function confirmSave() {
        if (saving)
            return
        saving = true
        saveMessage = ""
        const self = screen
        SwitchSurvey.confirmSave().then(result => self._saveEnded(result))
    }

    function _saveEnded(result) {
        try {
            saving = false
        } catch (e) {
            return // the sheet was closed meanwhile
        }
        if (result.step === SwitchSurvey.Saved) {
            UserInterfaceModel.showIP()
            Navigation.closeAll()
        } else if (result.step === SwitchSurvey.Confirm) {
            movesDialog.question = result.text
            movesDialog.confirmed = false
            movesDialog.open()
        } else {
            saveMessage = result.text
        }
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
        Accessible.description: SwitchSurvey.snmp.errorString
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
        // The candidate's ports and counts, not the site's.
        onLoaded: {
            const panel = item as PortPanel
            panel.ports = Qt.binding(() => SwitchSurvey.ports)
            panel.txCount = Qt.binding(() => SwitchSurvey.snmp.txCount)
            panel.rxCount = Qt.binding(() => SwitchSurvey.snmp.rxCount)
            panel.networkCount = Qt.binding(() => SwitchSurvey.snmp.networkCount)
        }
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
        text: "Scanning Network Switch | " + SwitchSurvey.address
        color: Theme.text
        font.pixelSize: Theme.fontZoneButton
    }

    // Why nothing was found there; the stored switch is untouched.
    Label {
        textFormat: Text.PlainText
        objectName: "failureReason"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 600
        visible: screen.showResult && screen.notFound && text !== ""
        text: SwitchSurvey.snmp.errorString
        color: Theme.textMuted
        font.pixelSize: Theme.fontButton
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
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
            // Back to the menu beneath, nothing stored; the result view
            // stays for next time. This screen's sheet is the top one while
            // its buttons can be pressed.
            enabled: !screen.saving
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

    // Save's question when the counts move stored displays: each named,
    // with its port before and after.
    Dialog {
        id: movesDialog
        objectName: "movesDialog"
        property string question
        property bool confirmed: false

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        // A list of displays wraps at a readable width.
        width: Math.min(Theme.minimumWindowWidth * 3 / 4, (parent ? parent.width : implicitWidth) - 2 * Theme.spacingWide)

        header: RowLayout {
            spacing: Theme.spacing
            Item { Layout.preferredWidth: Theme.spacingLarge }
            Icon { name: "warning"; color: Theme.warning; size: 28; Accessible.ignored: true }
            Label { textFormat: Text.PlainText; text: "Important"; font.pixelSize: Theme.fontHeading; font.bold: true; Layout.topMargin: Theme.spacingMedium; Layout.bottomMargin: Theme.spacingXSmall }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "movesQuestion"
            width: movesDialog.availableWidth
            text: movesDialog.question
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.fontBody
        }

        footer: DialogButtonBox {
            Button {
                objectName: "cancelMovesButton"
                text: "Cancel"
                Accessible.name: text
                implicitHeight: Math.max(Theme.minimumControl, implicitContentHeight + topPadding + bottomPadding)
                onClicked: movesDialog.close()
            }
            Button {
                objectName: "confirmMovesButton"
                text: "Save anyway"
                Accessible.name: text
                implicitHeight: Math.max(Theme.minimumControl, implicitContentHeight + topPadding + bottomPadding)
                onClicked: {
                    movesDialog.confirmed = true
                    movesDialog.close()
                }
            }
        }

        // Cancel, Escape or the sheet going away: nothing is stored.
        onClosed: {
            if (confirmed)
                screen.confirmSave()
            else
                SwitchSurvey.declineSave()
        }
    }

    Item { Layout.preferredHeight: 6 }
}
