// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import LumenoAvmesh

// Opens and closes the window's sheets and alerts. The main page sets
// `root` (the item sheets and alerts are placed over) when it is created.
// Sheets and alerts are made from Screens' components and typed as popups
// only: naming the module's types here would make this singleton depend on
// files that import its own module.
QtObject {
    id: navigation

    property Item root
    // Open sheets and alerts (T.Popup), oldest first. A plain array: it is
    // replaced whole, so each open and each close is one change (a Qt 6.4
    // list property announces every element of an assignment).
    property var openPopups: []
    // The height of the keyboard on the screen while it shows, else 0:
    // sheets rise by it.
    property real keyboardHeight: 0

    function _track(popup: T.Popup) {
        navigation.openPopups = navigation.openPopups.concat([popup])
        popup.closed.connect(() => {
            navigation.openPopups = navigation.openPopups.filter(p => p !== popup)
        })
    }

    // Shows `component` in a new modal bottom sheet. Options: maxHeightFraction,
    // horizontalMargin, verticalMargin. The component must not be bound
    // (Screens.component gives none that is): Qt 6.4's Loader refuses one.
    function openSheet(component: Component, options): T.Drawer {
        const opts = options || {}
        const sheet = Screens.component(Screens.BottomSheet).createObject(root, {
            sheetContent: component,
            maxHeightFraction: opts.maxHeightFraction !== undefined ? opts.maxHeightFraction : 1.0,
            horizontalMargin: opts.horizontalMargin !== undefined ? opts.horizontalMargin : 50,
            verticalMargin: opts.verticalMargin !== undefined ? opts.verticalMargin : 10
        }) as T.Drawer
        _track(sheet)
        sheet.open()
        return sheet
    }

    // The video input picker, opened alike by the "ALL" button, the zone
    // name button and the display buttons. Its close button, Escape, a tap
    // beside it or a drag down close it; a source button does not.
    function openVideoInputPicker(): T.Drawer {
        return openSheet(Screens.component(Screens.VideoInputPicker),
                         { maxHeightFraction: 9 / 16, horizontalMargin: 50, verticalMargin: 20 })
    }

    // The alert with one button; `onAcknowledged` runs after it has closed.
    function showAlert(message: string, buttonText, onAcknowledged): T.Dialog {
        const alert = Screens.component(Screens.AlertDialog).createObject(root, {
            message: message,
            buttonText: buttonText || "Ok- Got it"
        }) as T.Dialog
        if (onAcknowledged)
            alert.accepted.connect(onAcknowledged)
        _track(alert)
        alert.open()
        return alert
    }

    // Closes the newest sheet or alert.
    function closeTop() {
        if (openPopups.length > 0)
            (openPopups[openPopups.length - 1] as T.Popup).close()
    }

    // Closes every sheet and alert, back to the main window.
    function closeAll() {
        const popups = openPopups.slice()
        for (let i = popups.length - 1; i >= 0; --i)
            (popups[i] as T.Popup).close()
    }
}
