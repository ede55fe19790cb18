pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The switch address form of the synchronisation screen.
ColumnLayout {
    id: form
    spacing: 12

    // The address the form works with: the stored ip_mdf once read, then
    // each text that passed validation. The field's content is apart from it.
    property string ipAddress: ""
    // The result of the last detection started from this form.
    property string detectedModel: ""
    // Set by Submit, shown under the field until the next Submit.
    property string validationMessage: ""

    // The same rule as detection and polling use.
    function isValidAddress(text: string): bool {
        return SiteRules.isValidSwitchAddress(text)
    }

    function _readIPAddress() {
        Settings.readText("ip_mdf").then(function (value) {
            form.ipAddress = value === undefined ? "" : value
            addressField.text = form.ipAddress
        })
    }

    function _validate() {
        if (!isValidAddress(addressField.text)) {
            validationMessage = "Enter IP address of MDF Switch"
            return false
        }
        validationMessage = ""
        ipAddress = addressField.text
        return true
    }

    function _saveIP() {
        Settings.writeText("ip_mdf", ipAddress)
    }

    function submit() {
        if (!_validate())
            return
        const address = ipAddress
        const self = form
        SnmpModel.switchAddress = address
        _saveIP() // not awaited
        // The detection also writes "model" again once it has the text
        // (SetupActions), so that happens even if this form is gone by then.
        SetupActions.getModel(address).then(function (model) {
            try {
                self.detectedModel = model
            } catch (e) {
                // the form was discarded meanwhile: nothing left to show it
            }
        })
        // Last: the screen discards this form as soon as it is hidden. The
        // detection has begun already, so the screen goes straight to the
        // scan.
        UserInterfaceModel.hideIP()
    }

    Component.onCompleted: _readIPAddress()

    Label {
        Layout.alignment: Qt.AlignHCenter
        text: "IP Address of Cisco Network Switch"
        font.pixelSize: 22
        font.bold: true
        color: "#2C3E50"
    }

    // The field's label: the current address.
    Label {
        objectName: "addressLabel"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 420
        text: form.ipAddress
        color: "#1976D2"
        font.pixelSize: 14
    }

    TextField {
        id: addressField
        objectName: "addressField"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 420
        placeholderText: "Enter IP Address of MDF Switch"
        font.pixelSize: 18
        inputMethodHints: Qt.ImhPreferNumbers
        Accessible.name: "Enter IP Address of MDF Switch"
        Accessible.description: form.validationMessage
        background: Rectangle {
            radius: 4
            border.width: addressField.activeFocus ? 2 : 1
            border.color: form.validationMessage !== "" ? "#D32F2F"
                        : addressField.activeFocus ? "#1976D2" : "#9E9E9E"
        }
    }

    Label {
        objectName: "validationMessage"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 420
        visible: form.validationMessage !== ""
        text: form.validationMessage
        color: "#D32F2F"
        font.pixelSize: 14
    }

    SetupButton {
        objectName: "submitButton"
        Layout.alignment: Qt.AlignHCenter
        iconName: "check"
        label: "Submit"
        onClicked: form.submit()
    }
}
