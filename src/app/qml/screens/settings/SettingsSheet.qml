// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// The content of the settings sheet: the admin gate while adminVisible is
// true, else the settings menu. It follows the flag while the sheet is
// open, so an accepted password swaps the gate for the menu in place.
Loader {
    sourceComponent: Screens.component(UserInterfaceModel.adminVisible ? Screens.AdminAccess : Screens.SettingsMenu)
}
