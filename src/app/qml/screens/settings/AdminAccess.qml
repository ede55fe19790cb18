// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The admin password gate of the settings sheet. The entered text is only
// compared with the installation's admin password, never kept.
ColumnLayout {
    id: gate
    spacing: Theme.spacingLarge

    // Set by Submit, shown under the field until the next Submit.
    property string validationMessage: ""
    // From Submit until the check answers; a second Submit meanwhile is ignored.
    property bool checking: false
    // A fresh installation has none, so no password can pass: say how to set
    // one here, where people look (standard error is unseen from the menu).
    property bool passwordSet: true

    // The check runs off the window's thread (the key derivation takes about
    // a third of a second), so the window keeps drawing meanwhile.
    function submit() {
        if (checking)
            return
        checking = true
        // A gate closed before the answer (Cancel) drops it.
        AdminGate.check(passwordField.text).then(accepted => gate?.showResult(accepted))
    }

    function showResult(accepted: bool) {
        checking = false
        if (accepted) {
            validationMessage = ""
            AdminSession.start() // the next editor asks for no password
            UserInterfaceModel.hideAdmin() // the sheet swaps to the menu
        } else {
            validationMessage = "Enter valid Admin Password"
            UserInterfaceModel.showAdmin()
        }
    }

    Component.onCompleted: {
        passwordSet = AdminGate.isPasswordSet()
        passwordField.focusField()
    }

    Label {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.spacingMedium
        text: "ADMIN Password"
        font.pixelSize: Theme.fontGateTitle
        font.bold: true
        color: Theme.brand
    }

    Label {
        objectName: "noPasswordHint"
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: Theme.fieldWidth * 1.5
        Layout.fillWidth: true
        visible: !gate.passwordSet
        text: "No admin password is set yet, so the settings cannot be opened. Close the controller, run "
              + "\"lumeno-avmesh-setup set admin-password\" in a terminal as this user, then start the controller again."
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.error
        font.pixelSize: Theme.fontBody
    }

    ValidatedTextField {
        id: passwordField
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Theme.fieldWidth
        fieldName: "passwordField"
        hint: "Enter Admin Password"
        echoMode: TextInput.Password
        validationMessage: gate.validationMessage
        onAccepted: gate.submit()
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
            objectName: "submitButton"
            iconName: "check"
            label: "Submit"
            onClicked: gate.submit()
        }
    }
}
