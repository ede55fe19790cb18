import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumeno.Models
import LumenoAvmesh

// The settings menu behind the admin gate.
ColumnLayout {
    id: menu
    spacing: 12
}
