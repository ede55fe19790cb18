import QtQuick
import QtQuick.Controls
import Lumeno.Models

Page {
    id: page
    background: Rectangle { color: "black" }

    Component.onCompleted: SnmpModel.startPoll()

    Label {
        anchors.centerIn: parent
        text: "Welcome. Goto Settings To Start"
        color: "white"
        font.pixelSize: 50
    }
}
