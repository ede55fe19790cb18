import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Models

TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent; title: "Lumeno AVMESH Controller" }
    }

    function test_pageKeepsItsTitle() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        compare(page.title, "Lumeno AVMESH Controller")
    }
}
