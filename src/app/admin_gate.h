// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class Installation;

// The admin password gate's check (QML singleton "AdminGate"). Resolves to
// true or false once the key derivation, run off the window's thread, is
// done:
//   AdminGate.check(text).then(accepted => …)
// On a fresh installation it also takes the first password, typed twice:
//   AdminGate.setFirstPassword(first, second).then(problem => …)  // "" when stored
class AdminGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool passwordSet READ isPasswordSet NOTIFY passwordSetChanged)
    Q_PROPERTY(int minimumLength READ minimumLength CONSTANT)
public:
    explicit AdminGate(Installation *installation, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static AdminGate *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QCoro::QmlTask check(const QString &entered) const;
    // False on a fresh installation: then no password can pass, and the
    // screens say how to set one.
    Q_INVOKABLE bool isPasswordSet() const;

    // A password chosen in the window has at least this many characters.
    static constexpr int kMinimumLength = 8;
    int minimumLength() const { return kMinimumLength; }
    // Why the two entries cannot be the first password ("" when they can).
    Q_INVOKABLE QString firstPasswordProblem(const QString &first, const QString &second) const;
    // Stores the first admin password in the installation file, as
    // `lumeno-avmesh-setup set admin-password` does. Only while none is set:
    // changing a password needs the old one, which this does not ask.
    // Resolves to "" when stored, else the sentence to show.
    Q_INVOKABLE QCoro::QmlTask setFirstPassword(const QString &first, const QString &second);

Q_SIGNALS:
    void passwordSetChanged();

private:
    QCoro::Task<QString> storeFirstPassword(QString first, QString second);

    Installation *m_installation;
    bool m_storing = false;
};
