import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumeno.Models
import LumenoAvmesh

// Switch synchronisation: the address form, the scan, then the detected
// switch's front panel and Save, which stores the counted ports.
ColumnLayout {
    id: screen
    spacing: 14

    // The sheet that holds this screen ("Cancel" closes only that one).
    property var sheet: null

    readonly property string failureText: "No Compatible Network Switch Found"

    // What the screen shows, copied from the models before the next frame
    // after either announces a change. Submit announces (hideIP) before the
    // detection sets `scanning`, and only the copy taken after the whole
    // step sees both.
    property bool ipFormVisible: true
    property bool scanning: false
    property string switchModel: ""
    property string switchAddress: ""

    function redraw() {
        ipFormVisible = UserInterfaceModel.ipFormVisible
        scanning = SnmpModel.scanning
        switchModel = SnmpModel.switchModel
        switchAddress = SnmpModel.switchAddress
    }

    // Why the last Save stored nothing; empty while there is nothing to say.
    property string saveMessage: ""
    property bool saving: false

    // The front-panel view for a model text; "" when none fits.
    function showNetworkSwitch(model) {
        return SiteRules.frontPanelView(model)
    }

    // Stores the counts only when they describe a site, and closes only once
    // they are stored; otherwise the sheet stays with the reason.
    function save() {
        if (saving)
            return
        saving = true
        saveMessage = ""
        const self = screen
        SetupActions.saveTxRxCount().then(function (problem) {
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
    readonly property var panels: ({
        "CBS_250_350_48port": panel48, "CBS_250_350_24port": panel24,
        "CBS_250_350_16port": panel16, "CBS_250_350_8port": panel8
    })

    readonly property bool showResult: !ipFormVisible && !scanning

    Component.onCompleted: redraw()
    Connections {
        target: UserInterfaceModel
        function onChanged() { Qt.callLater(screen.redraw) }
    }
    Connections {
        target: SnmpModel
        function onChanged() { Qt.callLater(screen.redraw) }
    }

    Component { id: panel8; CBS_250_350_8port {} }
    Component { id: panel16; CBS_250_350_16port {} }
    Component { id: panel24; CBS_250_350_24port {} }
    Component { id: panel48; CBS_250_350_48port {} }
    Component {
        id: notDetected
        Label {
            objectName: "switchNotDetected"
            text: "Switch Not Detected"
            color: "black"
            font.pixelSize: 22
        }
    }

    Item { Layout.preferredHeight: 6 }

    // A hidden form is discarded and starts afresh, start hook included.
    Loader {
        objectName: "ipEntryFormLoader"
        Layout.alignment: Qt.AlignHCenter
        active: screen.ipFormVisible
        visible: active
        sourceComponent: IpEntryForm {}
    }

    Label {
        objectName: "switchModelLine"
        Layout.alignment: Qt.AlignHCenter
        visible: screen.showResult
        text: screen.switchModel
        color: "black"
        font.pixelSize: 22
        font.bold: true
    }

    Loader {
        objectName: "frontPanelLoader"
        Layout.alignment: Qt.AlignHCenter
        active: screen.showResult
        visible: active
        sourceComponent: screen.panels[screen.showNetworkSwitch(screen.switchModel)] || notDetected
    }

    WaveSpinner {
        objectName: "spinner"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 20
        visible: screen.scanning
        running: visible
    }

    Label {
        objectName: "scanningLine"
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 20
        visible: screen.scanning
        text: "Scanning Network Switch | " + screen.switchAddress
        color: "black"
        font.pixelSize: 20
    }

    SetupButton {
        objectName: "exitButton"
        Layout.alignment: Qt.AlignHCenter
        visible: screen.showResult && screen.switchModel.includes(screen.failureText)
        iconName: "exit_to_app"
        label: "Exit"
        onClicked: UserInterfaceModel.showIP()
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 24
        visible: screen.showResult && screen.switchModel !== screen.failureText

        SetupButton {
            objectName: "cancelButton"
            iconName: "error"
            label: "Cancel"
            // Back to the menu beneath; the result view stays for next time.
            onClicked: screen.sheet ? screen.sheet.close() : Navigation.closeTop()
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
        objectName: "saveMessage"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 600
        visible: screen.showResult && screen.saveMessage !== ""
        text: screen.saveMessage
        color: "#D32F2F"
        font.pixelSize: 16
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    Item { Layout.preferredHeight: 6 }
}
