// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Drives a Qt Quick window the way a person does: finds what is on screen by
// the text it shows or by its accessible name, clicks at its centre and types
// into the field it clicked. Only what a person could reach counts: visible,
// enabled, inside the window and inside every clipping area around it, and
// not beneath a modal sheet or dialog. Every wait is bounded.

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QQuickItem;
class QQuickWindow;

class WindowDriver
{
public:
    explicit WindowDriver(QQuickWindow *window);

    // The reachable button (or drop-down) whose text or accessible name is
    // `name`; null when there is none.
    QQuickItem *button(const QString &name) const;
    // The reachable text field whose accessible name or hint is `name`.
    QQuickItem *field(const QString &name) const;
    // A reachable item that shows exactly `text`: a label, a button's text,
    // a field's content. Icons do not count.
    QQuickItem *text(const QString &text) const;

    // Waits for the button and for every sheet to stand still, then clicks
    // the button's centre. False when it does not show up in time.
    bool click(const QString &name, int timeoutMs = 10000);
    bool clickItem(QQuickItem *item, int timeoutMs = 10000);
    // Clicks the field, then types `text` key by key.
    bool typeInto(const QString &fieldName, const QString &text, int timeoutMs = 10000);
    // A click at the top of the window, outside every sheet: closes the
    // topmost sheet the way a person taps beside it.
    bool clickOutside(int timeoutMs = 10000);

    bool waitForText(const QString &text, int timeoutMs = 10000) const;
    bool waitForButton(const QString &name, int timeoutMs = 10000) const;
    bool waitForNoButton(const QString &name, int timeoutMs = 10000) const;
    // Waits until no sheet, dialog or drop-down is open any more.
    bool waitForNoPopup(int timeoutMs = 10000) const;
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs) const;

    bool popupOpen() const;

    // The text shown right under `item` (a display button's source line);
    // empty when nothing is shown there.
    QString textBelow(QQuickItem *item) const;
    // The texts shown inside `item`'s area, its own label included.
    QStringList textsInside(QQuickItem *item) const;
    // The accessible names of the visible marks drawn inside `item`'s area
    // (indicators such as a display's route mark).
    QStringList marksInside(QQuickItem *item) const;

    // Every text a person can see now, for failure messages.
    QString screenText() const;

private:
    struct OpenPopup
    {
        QObject *popup;
        QQuickItem *item;
    };
    QList<OpenPopup> openPopups() const;
    // The roots a person can reach, topmost first: the open popups down to
    // the first modal one, then the window's content if nothing modal is open.
    QList<QQuickItem *> reachableRoots() const;
    QList<QQuickItem *> reachableItems() const;
    bool isReachable(QQuickItem *item, QQuickItem *root) const;
    bool popupsSettled() const;
    QPointF centreOf(QQuickItem *item) const;
    QQuickItem *findFirst(const std::function<bool(QQuickItem *)> &test) const;

    QQuickWindow *m_window;
};
