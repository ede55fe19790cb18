pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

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
        spacing: Theme.spacing
        Item { Layout.preferredWidth: Theme.spacingLarge }
        Icon { name: "warning"; color: Theme.warning; size: 28; Accessible.ignored: true }
        Label { textFormat: Text.PlainText; text: "Important"; font.pixelSize: Theme.fontHeading; font.bold: true; Layout.topMargin: Theme.spacingMedium; Layout.bottomMargin: Theme.spacingXSmall }
    }

    Label {
        textFormat: Text.PlainText
        text: alert.message
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.fontBody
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
