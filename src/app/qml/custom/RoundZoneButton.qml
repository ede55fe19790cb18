// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// A round button of the zone overview: it shows its zone, or, for all
// displays, selects the whole receiver port range and opens the picker.
Button {
    id: button

    enum Target { Zone, AllDisplays }

    property int target: RoundZoneButton.Zone
    // The zone shown (Zone only).
    required property int zoneID
    required property string label
    width: Theme.zoneButtonSize
    height: Theme.zoneButtonSize
    text: label
    font.pixelSize: Theme.fontZoneButton
    font.bold: true
    Accessible.name: label
    // Return and Enter activate it, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: width / 2
        color: button.down ? Theme.brandPressed : Theme.brand
        FocusMark { control: button; radius: width / 2 }
    }
    contentItem: Label {
        textFormat: Text.PlainText
        text: button.text
        font: button.font
        color: Theme.textOnBrand
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }

    Component.onCompleted: {
        SourceNamesModel.getSourceInfo()
        SiteRules.refresh()
    }

    onClicked: {
        if (target === RoundZoneButton.AllDisplays) {
            SwitchingModel.selectAllDisplays()
            Navigation.openVideoInputPicker()
        } else {
            UserInterfaceModel.setZoneToShow(zoneID)
        }
    }
}
