// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The gate of a fresh installation: the admin password is chosen here,
// typed twice, and stored in the installation file as the setup tool
// stores it. The settings sheet then goes on to Synch Switch.
ColumnLayout {
    id: form
    spacing: Theme.spacingLarge

    // Set by Submit, shown under the second field until the next Submit.
    property string validationMessage: ""
    // From Submit until the password is stored; a second Submit meanwhile is ignored.
    property bool storing: false

    // Stored: the settings sheet takes over.
    signal passwordStored()

    // The key derivation runs off the window's thread, so the window keeps
    // drawing meanwhile.
    function submit() {
        if (storing)
            return
        storing = true
        // A form closed before the answer (Cancel) drops it.
        AdminGate.setFirstPassword(firstField.text, secondField.text).then(problem => form?.showResult(problem))
    }

    function showResult(problem: string) {
        storing = false
        validationMessage = problem
        if (problem === "")
            passwordStored()
    }

    Component.onCompleted: firstField.focusField()

    Label {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.spacingMedium
        text: "Choose the ADMIN Password"
        font.pixelSize: Theme.fontGateTitle
        font.bold: true
        color: Theme.brand
    }

    Label {
        objectName: "firstPasswordHint"
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: Theme.fieldWidth * 1.5
        Layout.fillWidth: true
        text: "No admin password is set yet. Choose one of at least " + AdminGate.minimumLength
              + " characters: it opens the settings from now on."
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.text
        font.pixelSize: Theme.fontBody
    }

    ValidatedTextField {
        id: firstField
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Theme.fieldWidth
        fieldName: "newPasswordField"
        hint: "New Admin Password"
        echoMode: TextInput.Password
        onAccepted: secondField.focusField()
    }

    ValidatedTextField {
        id: secondField
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Theme.fieldWidth
        fieldName: "repeatPasswordField"
        hint: "The Same Password Again"
        echoMode: TextInput.Password
        validationMessage: form.validationMessage
        onAccepted: form.submit()
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: Theme.spacingMedium
        spacing: Theme.spacingWide

        SetupButton {
            objectName: "cancelButton"
            iconName: "close"
            label: "Cancel"
            onClicked: Navigation.closeTop() // the settings sheet; adminVisible stays
        }
        SetupButton {
            objectName: "setPasswordButton"
            iconName: "check"
            label: "Set Password"
            enabled: !form.storing
            onClicked: form.submit()
        }
    }
}
