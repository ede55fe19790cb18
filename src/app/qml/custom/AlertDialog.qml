// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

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
    // Its button takes the keyboard at once: Return or Space acknowledges.
    focus: true
    // A long message wraps inside the window, however small.
    width: Math.min(implicitWidth, (parent ? parent.width : implicitWidth) - 2 * Theme.spacingWide)

    header: RowLayout {
        spacing: Theme.spacing
        Item { Layout.preferredWidth: Theme.spacingLarge }
        Icon { name: "warning"; color: Theme.warning; size: 28; Accessible.ignored: true }
        Label { textFormat: Text.PlainText; text: "Important"; font.pixelSize: Theme.fontHeading; font.bold: true; Layout.topMargin: Theme.spacingMedium; Layout.bottomMargin: Theme.spacingXSmall }
    }

    Label {
        textFormat: Text.PlainText
        width: alert.availableWidth
        text: alert.message
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.fontBody
    }

    footer: DialogButtonBox {
        Button {
            objectName: "alertButton"
            text: alert.buttonText
            focus: true
            implicitHeight: Math.max(Theme.minimumControl, implicitContentHeight + topPadding + bottomPadding)
            Accessible.name: alert.buttonText
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: alert.accept()
        }
    }

    onClosed: destroy()
}
