// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The switch address form of the synchronisation screen.
ColumnLayout {
    id: form
    spacing: Theme.spacingMedium

    // The address the form works with: the stored switch address once read,
    // then each text that passed validation. The field's content is apart
    // from it.
    property string ipAddress: ""
    // Set by Submit, shown under the field until the next Submit.
    property string validationMessage: ""

    // The same rule as detection and polling use.
    function isValidAddress(text: string): bool {
        return SiteRules.isValidSwitchAddress(text)
    }

    function _readIPAddress() {
        SwitchSettings.readAddress().then(function (address) {
            form.ipAddress = address
            // The address submitted last comes back, so that a typo is
            // corrected where it was made; the label keeps the stored one.
            addressField.setText(SwitchSurvey.address !== "" ? SwitchSurvey.address : form.ipAddress)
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

    // Detects the switch apart from the site's: nothing is stored until
    // Save, so a typo leaves the program on its switch.
    function submit() {
        if (!_validate())
            return
        SwitchSurvey.detect(ipAddress)
        // Last: the screen discards this form as soon as it is hidden. The
        // detection has begun already, so the screen goes straight to the
        // scan.
        UserInterfaceModel.hideIP()
    }

    Component.onCompleted: _readIPAddress()

    Label {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        text: "IP Address of Cisco Network Switch"
        font.pixelSize: Theme.fontHeading
        font.bold: true
        color: Theme.brand
    }

    // Labelled with the current address.
    ValidatedTextField {
        id: addressField
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Theme.fieldWidth
        fieldName: "addressField"
        hint: "Enter IP Address of MDF Switch"
        showLabel: true
        label: form.ipAddress
        inputMethodHints: Qt.ImhPreferNumbers
        validationMessage: form.validationMessage
        onAccepted: form.submit()
    }

    SetupButton {
        objectName: "submitButton"
        Layout.alignment: Qt.AlignHCenter
        iconName: "check"
        label: "Submit"
        onClicked: form.submit()
    }
}
