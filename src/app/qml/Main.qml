pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

ApplicationWindow {
    id: window
    width: 1280
    height: 800
    visible: true
    title: homePage.title
    color: Theme.window

    MyHomePage {
        id: homePage
        anchors.fill: parent
        title: "Lumeno AVMESH Controller"
    }
}
