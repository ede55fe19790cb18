import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumeno.Models
import LumenoAvmesh

// The admin password gate of the settings sheet.
ColumnLayout {
    id: gate
    spacing: 16

    Label {
        Layout.alignment: Qt.AlignHCenter
        text: "ADMIN Password"
        font.pixelSize: 24
    }
}
