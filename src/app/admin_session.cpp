// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "admin_session.h"

#include <QCoreApplication>
#include <QEvent>

AdminSession::AdminSession(QObject *parent)
    : QObject(parent)
{
    m_idle.setSingleShot(true);
    // A coarse timer of five minutes may run 15 s off.
    m_idle.setTimerType(Qt::PreciseTimer);
    m_idle.setInterval(defaultIdleLimit);
    // Single-shot, so each start() or input gives one countdown, and its timeout closes the
    // session once.
    connect(&m_idle, &QTimer::timeout, this, &AdminSession::close);
    // Input reaches the window before any item: one look per event, whatever
    // item takes it.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void AdminSession::setIdleLimit(int milliseconds)
{
    // An unchanged limit neither restarts the countdown nor emits idleLimitChanged.
    if (milliseconds == m_idle.interval())
        return;
    m_idle.setInterval(milliseconds);
    // While open, a new limit restarts the countdown at its full length: a test setting 100 ms
    // closes the session 100 ms later.
    if (m_open)
        m_idle.start();
    Q_EMIT idleLimitChanged();
}

void AdminSession::setWatching(bool watching)
{
    if (watching == m_watching)
        return;
    m_watching = watching;
    Q_EMIT watchingChanged();
}

void AdminSession::start()
{
    // Restarts the countdown even when already open; setOpen emits openChanged only on a real
    // change.
    m_idle.start();
    setOpen(true);
}

void AdminSession::close()
{
    m_idle.stop();
    setOpen(false);
}

void AdminSession::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    Q_EMIT openChanged();
}

bool AdminSession::eventFilter(QObject *watched, QEvent *event)
{
    // Only the start of an input counts: moves and releases never restart the countdown.
    if (m_open && m_watching && watched->isWindowType()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            m_idle.start();
            break;
        default:
            break;
        }
    }
    // Never swallows the event: the base filter's result lets every input reach its receiver as
    // before.
    return QObject::eventFilter(watched, event);
}
