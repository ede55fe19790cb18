pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The one kind of alert: "Important" beside an amber warning sign, a text,
// and a single button that closes it.
Dialog {
    id: alert

    property string message
    property string buttonText: "Ok- Got it"

    modal: true
    anchors.centerIn: parent
    closePolicy: Popup.NoAutoClose

    header: RowLayout {
        spacing: 8
        Item { Layout.preferredWidth: 16 }
        Icon { name: "warning"; color: "#FFB300"; size: 28; Accessible.ignored: true }
        Label { text: "Important"; font.pixelSize: 22; font.bold: true; Layout.topMargin: 12; Layout.bottomMargin: 4 }
    }

    Label {
        textFormat: Text.PlainText
        text: alert.message
        wrapMode: Text.WordWrap
        font.pixelSize: 18
    }

    footer: DialogButtonBox {
        Button {
            text: alert.buttonText
            Accessible.name: alert.buttonText
            onClicked: alert.accept()
        }
    }

    onClosed: destroy()
}
