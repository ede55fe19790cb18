pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// The content of the settings sheet: the admin gate while adminVisible is
// true, else the settings menu. It follows the flag while the sheet is
// open, so an accepted password swaps the gate for the menu in place.
// (Screens are loaded by file: Qt 6.4's Loader cannot load a bound inline
// component.)
Loader {
    source: UserInterfaceModel.adminVisible ? "AdminAccess.qml" : "SettingsMenu.qml"
}
