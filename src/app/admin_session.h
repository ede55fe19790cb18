// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// How long an accepted admin password holds (QML singleton
// "AdminSession"): setting up a site goes through several editors, and each
// one asking again is what people give up on. The session opens when the
// gate accepts the password and stays open until idleLimit has passed
// without input while a settings screen is shown (watching), or until
// close() (the home button, the menu's Cancel).
//   AdminSession.open ? showMenu() : showGate()
class AdminSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // Milliseconds without input before the session closes; five minutes
    // unless a test sets less.
    Q_PROPERTY(int idleLimit READ idleLimit WRITE setIdleLimit NOTIFY idleLimitChanged)
    // Set by the window while a settings screen is shown: only input there
    // keeps the session open.
    Q_PROPERTY(bool watching READ isWatching WRITE setWatching NOTIFY watchingChanged)
public:
    static constexpr int defaultIdleLimit = 5 * 60 * 1000;

    explicit AdminSession(QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static AdminSession *create(QQmlEngine *, QJSEngine *);

    bool isOpen() const { return m_open; }
    int idleLimit() const { return m_idle.interval(); }
    void setIdleLimit(int milliseconds);
    bool isWatching() const { return m_watching; }
    void setWatching(bool watching);

    // The gate accepted the password.
    Q_INVOKABLE void start();
    Q_INVOKABLE void close();
    // Milliseconds left before the session closes; -1 while closed.
    Q_INVOKABLE int remaining() const { return m_open ? m_idle.remainingTime() : -1; }

Q_SIGNALS:
    void openChanged();
    void idleLimitChanged();
    void watchingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setOpen(bool open);

    QTimer m_idle;
    bool m_open = false;
    bool m_watching = false;
};
