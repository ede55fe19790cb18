pragma Singleton
import QtQuick

// Opens and closes the window's sheets and alerts. The main page sets
// `root` (the item sheets and alerts are placed over) when it is created.
QtObject {
    id: navigation

    property Item root
    // Open sheets and alerts, oldest first.
    property var openPopups: []

    function _track(popup) {
        openPopups = openPopups.concat([popup])
        popup.closed.connect(function() {
            openPopups = openPopups.filter(p => p !== popup)
        })
        return popup
    }

    // Shows `component` in a new modal bottom sheet. Options: maxHeightFraction,
    // horizontalMargin, verticalMargin, properties (set on the content item).
    function openSheet(component, options) {
        const opts = options || {}
        const sheetComponent = Qt.createComponent("custom/BottomSheet.qml")
        const sheet = sheetComponent.createObject(root, {
            sheetContent: component,
            contentProperties: opts.properties || {},
            maxHeightFraction: opts.maxHeightFraction !== undefined ? opts.maxHeightFraction : 1.0,
            horizontalMargin: opts.horizontalMargin !== undefined ? opts.horizontalMargin : 50,
            verticalMargin: opts.verticalMargin !== undefined ? opts.verticalMargin : 10
        })
        _track(sheet)
        sheet.open()
        return sheet
    }

    // The video input picker, opened alike by the "ALL" button, the zone
    // name button and the display buttons. Nothing in it closes it.
    function openVideoInputPicker() {
        return openSheet(Qt.createComponent("custom/VideoSelectPanel.qml"),
                         { maxHeightFraction: 9 / 16, horizontalMargin: 50, verticalMargin: 20 })
    }

    // The alert with one button; `onAcknowledged` runs after it has closed.
    function showAlert(message, buttonText, onAcknowledged) {
        const alertComponent = Qt.createComponent("custom/AlertDialog.qml")
        const alert = alertComponent.createObject(root, {
            message: message,
            buttonText: buttonText || "Ok- Got it"
        })
        if (onAcknowledged)
            alert.acknowledged.connect(onAcknowledged)
        _track(alert)
        alert.open()
        return alert
    }

    // Closes the newest sheet or alert.
    function closeTop() {
        if (openPopups.length > 0)
            openPopups[openPopups.length - 1].close()
    }

    // Closes every sheet and alert, back to the main window.
    function closeAll() {
        const popups = openPopups.slice()
        for (let i = popups.length - 1; i >= 0; --i)
            popups[i].close()
    }
}
