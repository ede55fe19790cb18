// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// The content of the settings sheet: the admin gate while adminVisible is
// true, else the settings menu. It follows the flag while the sheet is
// open, so an accepted password swaps the gate for the menu in place.
// On a fresh installation the gate is the form that sets the first
// password; once stored, the menu goes straight on to Synch Switch.
Loader {
    id: content

    // Read once per opening: the password stored here must not swap the
    // form for the gate before the menu takes over.
    readonly property bool firstRun: !AdminGate.isPasswordSet()
    property bool synchNext: false

    sourceComponent: Screens.component(!UserInterfaceModel.adminVisible ? Screens.SettingsMenu
                                       : content.firstRun ? Screens.FirstPassword : Screens.AdminAccess)

    onLoaded: {
        if (item instanceof FirstPassword) {
            (item as FirstPassword).passwordStored.connect(() => {
                content.synchNext = true
                UserInterfaceModel.hideAdmin()
            })
        } else if (item instanceof SettingsMenu && content.synchNext) {
            const menu = item as SettingsMenu
            content.synchNext = false
            menu.openSynchSwitch()
        }
    }
}
