// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The look of every screen: colours by what they are for, font sizes,
// spacing and the recurring sizes. The one file with colour values in it
// (qml.theme fails on a colour literal anywhere else).
QtObject {
    // ---- colours ----

    // The window behind the screens, and what is drawn straight on it.
    readonly property color window: "black"
    readonly property color textOnWindow: "white"

    // The header and footer bars, the zone buttons and the screens' headings.
    readonly property color brand: "#2C3E50"
    readonly property color brandPressed: Qt.lighter(brand, 1.4)
    readonly property color textOnBrand: "white"
    // A bar's round icon button while pressed: white at a quarter.
    readonly property color barButtonPressed: "#40FFFFFF"

    // Sheets, cards and the white buttons, and what is drawn on them.
    readonly property color surface: "white"
    readonly property color text: "black"
    readonly property color textMuted: "#757575"
    readonly property color outline: "#9E9E9E"
    readonly property color cardBorder: "#D0D7DE"
    readonly property color noFill: "transparent"
    // Pressed and hovered small buttons on a surface; also an absent port's cell.
    readonly property color shade: "#E0E0E0"
    readonly property color shadeLight: "#F2F2F2"
    readonly property color iconMuted: "#616161"
    readonly property color inputIcon: "grey"
    readonly property color displayButtonPressed: "#D5D8DC"
    readonly property color inputButtonPressed: "#F2F3F4"

    // The setup screens' buttons and fields.
    readonly property color primary: "#1976D2"
    readonly property color primaryHover: "#1565C0"
    readonly property color primaryPressed: "#0D47A1"
    readonly property color textOnPrimary: "white"
    readonly property color flatHover: "#EEF4FB"
    readonly property color flatPressed: "#D6E4F5"

    // What went wrong (validation, a Save that stored nothing, the delete bin
    // under the pointer), and the alert's warning sign.
    readonly property color error: "#D32F2F"
    readonly property color warning: "#FFB300"

    // A source button's mark after a press.
    readonly property color pressMark: "orange"
    // A display's route mark: under way, or failed.
    readonly property color routing: "#3498DB"
    readonly property color routeFailed: "#E67E22"
    readonly property color textOnMark: "white"

    // The keyboard focus ring around a control: seen on the window, the bars and the sheets.
    readonly property color focusRing: "#FF6D00"

    // Switch ports by kind, on the front panel and its counts strip.
    readonly property color networkPort: "black"
    readonly property color transmitterPort: "orange"
    readonly property color receiverPort: "blue"

    // ---- fonts ----

    readonly property string iconFont: "Material Icons"
    readonly property int fontWelcome: 50
    readonly property int fontZoneName: 40
    readonly property int fontTitle: 30
    readonly property int fontGateTitle: 26
    readonly property int fontHeading: 22
    readonly property int fontZoneButton: 20
    readonly property int fontBody: 18
    readonly property int fontButton: 16
    readonly property int fontCardTitle: 15
    readonly property int fontSmall: 14
    readonly property int fontMark: 11
    readonly property int fontTiny: 10

    // ---- spacing ----

    readonly property int spacingTiny: 2
    readonly property int spacingXSmall: 4
    readonly property int spacingSmall: 6
    readonly property int spacing: 8
    readonly property int spacingMedium: 12
    readonly property int spacingLarge: 16
    readonly property int spacingWide: 24

    // ---- sizes ----

    // The smallest a control may be, for fingers on a touch screen.
    readonly property int minimumControl: 44
    readonly property int focusRingWidth: 3
    // A catalog card's side: a title row and a name field of touch size.
    readonly property int minimumCardSize: 128
    // A tenth (a source button) or a twelfth (a display button) of the
    // window, but no narrower than a short name needs on a small screen.
    readonly property int minimumInputButtonWidth: 120
    readonly property int minimumDisplayButtonWidth: 100
    // The smallest window the screens are laid out for (a 1024×600 panel
    // less a window manager's bars).
    readonly property int minimumWindowWidth: 800
    readonly property int minimumWindowHeight: 520

    readonly property int radius: 4
    readonly property int cardRadius: 6
    readonly property int sheetRadius: 12
    readonly property int iconSize: 24
    readonly property int headerHeight: 64
    readonly property int footerHeight: 60
    readonly property int zoneButtonSize: 150
    readonly property int sceneButtonHeight: 52
    readonly property int displayButtonHeight: 60
    readonly property int menuButtonWidth: 360
    readonly property int menuButtonHeight: 56
    readonly property int fieldWidth: 420
    // A sheet's distance from the window's sides, and above and below its content.
    readonly property int sheetSideMargin: 50
    readonly property int sheetMargin: 10
}
