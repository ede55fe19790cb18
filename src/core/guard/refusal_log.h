// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Says refusals on standard error without letting a flood flood the log:
// the first one after a quiet second is said as it happens (with the
// peer's address), the ones after it are counted by kind and said in one
// line once a second, for example
//   control: in the last second 37 connections refused (already 16 clients)
// Shared by the servers that face the network.

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QTimer>

#include <utility>

class RefusalLog : public QObject
{
    Q_OBJECT
public:
    // prefix: who says it ("control"); its lines go through that face's
    // logging category.
    RefusalLog(QString prefix, const QLoggingCategory &category, QObject *parent = nullptr);

    // kind: the refusal as counted ("connections refused (already 16
    // clients)"); line: what to say when it is the first.
    void note(const QString &kind, const QString &line);

private:
    void report();

    QString m_prefix;
    const QLoggingCategory &m_category;
    QTimer m_timer;
    QList<std::pair<QString, int>> m_counts; // in the order first seen
};
