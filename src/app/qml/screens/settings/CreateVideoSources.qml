import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import LumenoAvmesh

// The video source editor: adds (up to the stored transmitter count),
// renames and deletes video sources in memory; Save writes them.
ColumnLayout {
    id: editor
    spacing: 16

    // The entry field's text as last typed.
    property string enteredName: ""
    // The stored transmitter count (read again when the editor opens); 0
    // until then or when never stored.
    readonly property int txCount: SiteRules.txCount
    // The source list as of the last redraw.
    property var sources: []

    // The entry field starts empty at every redraw; the entered name stays.
    function redraw() {
        sources = SourceNamesModel.sources
        entry.clear()
    }

    function add() {
        if (entry.text === "") {
            entry.validationMessage = "Enter Video Source "
            return
        }
        if (SiteRules.canAddSource(SourceNamesModel.sources.length))
            SourceNamesModel.appendSource(enteredName) // announces nothing
        else
            Navigation.showAlert("Max Number of VideoInputs is " + txCount)
        entry.validationMessage = ""
        redraw()
    }

    Component.onCompleted: {
        SourceNamesModel.getSourceInfo()
        SiteRules.refresh()
        redraw()
    }
    // The count has been read.
    Connections {
        target: SiteRules
        function onChanged() { editor.redraw() }
    }
    Connections {
        target: SourceNamesModel
        function onChanged() { editor.redraw() }
    }

    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        text: "Add Video Inputs"
        font.pixelSize: 30
        font.bold: true
        color: "#2C3E50"
    }

    CatalogEntryField {
        id: entry
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        hint: "Enter Video Source Name"
        addButtonSize: 44
        onTextEdited: text => editor.enteredName = text
        onAddClicked: editor.add()
    }

    CatalogCardGrid {
        id: grid
        objectName: "cardGrid"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: width
        Layout.preferredHeight: height
        model: editor.sources.length
        delegate: Item {
            required property int index
            readonly property var record: editor.sources[index] || ({})
            width: grid.cellWidth
            height: grid.cellHeight
            CardVideoSource {
                anchors.fill: parent
                anchors.margins: 4
                sourceID: parent.record.sourceID || 0
                sourceName: parent.record.sourceName || ""
            }
        }
    }

    CatalogSave {
        Layout.alignment: Qt.AlignHCenter
        saveTask: () => CatalogSaves.saveSources()
        readError: SourceNamesModel.readError
    }
}
