pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 1280
    height: 800
    visible: true
    title: homePage.title
    color: "black"

    MyHomePage {
        id: homePage
        anchors.fill: parent
        title: "Lumeno AVMESH Controller"
    }
}
