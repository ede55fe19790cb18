// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// One video source in the video source editor, addressed by its number.
CardFrame {
    id: card

    required property int sourceID
    required property string sourceName

    title: "Video In " + sourceID
    hint: "Video Source Name"
    name: sourceName
    deleteDescription: "Video In " + sourceID + " " + sourceName

    onNameEdited: text => SourceNamesModel.editSourceName(sourceID, text)
    onDeleteClicked: SourceNamesModel.deleteSource(sourceID)
}
