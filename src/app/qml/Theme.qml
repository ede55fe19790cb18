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
    // ---- scale ----

    // The window's size, set by the page that fills it; sizes follow it.
    property size screenSize: Qt.size(1280, 800)
    // 1.0 at 1280×800 and larger on a bigger screen, by the tighter of the
    // two sides so that what fits at 1280×800 fits there too. Never below
    // 1.0: the sizes at 1.0 are the smallest that keep every control
    // 44×44 px and the names legible on a 1024×600 panel.
    readonly property real scale: Math.max(1.0, Math.min(screenSize.width / 1280, screenSize.height / 800))
    function scaled(size: real): int {
        return Math.round(size * scale)
    }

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

    // These, the spacing and the recurring sizes follow the scale.

    readonly property string iconFont: "Material Icons"
    readonly property int fontWelcome: scaled(50)
    readonly property int fontZoneName: scaled(40)
    readonly property int fontTitle: scaled(30)
    readonly property int fontGateTitle: scaled(26)
    readonly property int fontHeading: scaled(22)
    readonly property int fontZoneButton: scaled(20)
    readonly property int fontBody: scaled(18)
    readonly property int fontButton: scaled(16)
    readonly property int fontCardTitle: scaled(15)
    readonly property int fontSmall: scaled(14)
    readonly property int fontMark: scaled(11)
    readonly property int fontTiny: scaled(10)

    // ---- spacing ----

    readonly property int spacingTiny: 2
    readonly property int spacingXSmall: 4
    readonly property int spacingSmall: scaled(6)
    readonly property int spacing: scaled(8)
    readonly property int spacingMedium: scaled(12)
    readonly property int spacingLarge: scaled(16)
    readonly property int spacingWide: scaled(24)

    // ---- sizes ----

    // The smallest a control may be, for fingers on a touch screen.
    readonly property int minimumControl: 44
    readonly property int focusRingWidth: 3
    // A catalog card's side: a title row and a name field of touch size.
    readonly property int minimumCardSize: scaled(128)
    // A tenth (a source button) or a twelfth (a display button) of the
    // window, but no narrower than a short name needs on a small screen.
    readonly property int minimumInputButtonWidth: scaled(120)
    readonly property int minimumDisplayButtonWidth: scaled(100)
    // The smallest window the screens are laid out for (a 1024×600 panel
    // less a window manager's bars).
    readonly property int minimumWindowWidth: 800
    readonly property int minimumWindowHeight: 520

    readonly property int radius: 4
    readonly property int cardRadius: 6
    readonly property int sheetRadius: 12
    readonly property int iconSize: scaled(24)
    readonly property int headerHeight: scaled(64)
    readonly property int footerHeight: scaled(60)
    readonly property int zoneButtonSize: scaled(150)
    readonly property int sceneButtonHeight: scaled(52)
    readonly property int displayButtonHeight: scaled(60)
    readonly property int sourceButtonHeight: scaled(56)
    // The round icon buttons of the header and footer bars, and their icons.
    readonly property int barButtonSize: scaled(52)
    readonly property int barIconSize: scaled(32)
    readonly property int menuButtonWidth: scaled(360)
    readonly property int menuButtonHeight: scaled(56)
    readonly property int fieldWidth: scaled(420)
    // A sheet's distance from the window's sides, and above and below its content.
    readonly property int sheetSideMargin: 50
    readonly property int sheetMargin: 10
}
