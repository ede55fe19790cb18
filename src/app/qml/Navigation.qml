pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import LumenoAvmesh

// Opens and closes the window's sheets and alerts. The main page sets
// `root` (the item sheets and alerts are placed over) when it is created.
QtObject {
    id: navigation

    property Item root
    // Open sheets and alerts (T.Popup), oldest first. A plain array: it is
    // replaced whole, so each open and each close is one change (a Qt 6.4
    // list property announces every element of an assignment).
    property var openPopups: []

    readonly property Component sheetComponent: Component { BottomSheet {} }
    readonly property Component alertComponent: Component { AlertDialog {} }

    function _track(popup: T.Popup) {
        navigation.openPopups = navigation.openPopups.concat([popup])
        popup.closed.connect(() => {
            navigation.openPopups = navigation.openPopups.filter(p => p !== popup)
        })
    }

    // Shows `component` in a new modal bottom sheet. Options: maxHeightFraction,
    // horizontalMargin, verticalMargin. The component must be a file's
    // (SetupActions.sheetComponent): Qt 6.4's Loader cannot load a bound
    // inline component.
    function openSheet(component: Component, options): BottomSheet {
        const opts = options || {}
        const sheet = sheetComponent.createObject(root, {
            sheetContent: component,
            maxHeightFraction: opts.maxHeightFraction !== undefined ? opts.maxHeightFraction : 1.0,
            horizontalMargin: opts.horizontalMargin !== undefined ? opts.horizontalMargin : 50,
            verticalMargin: opts.verticalMargin !== undefined ? opts.verticalMargin : 10
        }) as BottomSheet
        _track(sheet)
        sheet.open()
        return sheet
    }

    // The video input picker, opened alike by the "ALL" button, the zone
    // name button and the display buttons. Nothing in it closes it.
    function openVideoInputPicker(): BottomSheet {
        return openSheet(SetupActions.sheetComponent("custom/VideoSelectPanel.qml"),
                         { maxHeightFraction: 9 / 16, horizontalMargin: 50, verticalMargin: 20 })
    }

    // The alert with one button; `onAcknowledged` runs after it has closed.
    function showAlert(message: string, buttonText, onAcknowledged): AlertDialog {
        const alert = alertComponent.createObject(root, {
            message: message,
            buttonText: buttonText || "Ok- Got it"
        }) as AlertDialog
        if (onAcknowledged)
            alert.acknowledged.connect(onAcknowledged)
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
