// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class Installation;

// The admin password gate's check (QML singleton "AdminGate"). Resolves to
// true or false once the key derivation, run off the window's thread, is
// done:
//   AdminGate.check(text).then(accepted => …)
class AdminGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit AdminGate(const Installation *installation, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static AdminGate *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QCoro::QmlTask check(const QString &entered) const;
    // False on a fresh installation: then no password can pass, and the
    // screens say how to set one.
    Q_INVOKABLE bool isPasswordSet() const;

private:
    const Installation *m_installation;
};
