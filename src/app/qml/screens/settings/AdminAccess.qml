pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The admin password gate of the settings sheet. The entered text is only
// compared with the installation's admin password, never kept.
ColumnLayout {
    id: gate
    spacing: 16

    // Set by Submit, shown under the field until the next Submit.
    property string validationMessage: ""
    // From Submit until the check answers; a second Submit meanwhile is ignored.
    property bool checking: false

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
            UserInterfaceModel.hideAdmin() // the sheet swaps to the menu
        } else {
            validationMessage = "Enter valid Admin Password"
            UserInterfaceModel.showAdmin()
        }
    }

    Component.onCompleted: passwordField.forceActiveFocus()

    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 12
        text: "ADMIN Password"
        font.pixelSize: 26
        font.bold: true
        color: "#2C3E50"
    }

    TextField {
        id: passwordField
        objectName: "passwordField"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 420
        echoMode: TextInput.Password
        placeholderText: "Enter Admin Password"
        font.pixelSize: 18
        Accessible.name: "Enter Admin Password"
        Accessible.description: gate.validationMessage
        background: Rectangle {
            radius: 4
            border.width: passwordField.activeFocus ? 2 : 1
            border.color: gate.validationMessage !== "" ? "#D32F2F"
                        : passwordField.activeFocus ? "#1976D2" : "#9E9E9E"
        }
    }

    Label {
        objectName: "validationMessage"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 420
        visible: gate.validationMessage !== ""
        text: gate.validationMessage
        color: "#D32F2F"
        font.pixelSize: 14
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 12
        spacing: 24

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
