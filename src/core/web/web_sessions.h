// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The web remote's sessions: a device that gave the PIN once gets a random
// session key in a cookie and keeps it until it has been idle for 12 hours.
// Only a hash of each key is kept, in memory and in a file beside the
// settings (mode 0600), so that a restart of the controller does not send
// every phone back to the PIN, and the file alone opens no session. A new
// PIN ends every session opened with the old one.
//
// State-changing requests carry a second value bound to the session (sent
// by the page in a header, never by the browser on its own): derived from
// the key, so nothing more is stored.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class WebSessions
{
public:
    static constexpr int kMaxSessions = 64;
    static constexpr std::chrono::milliseconds kIdleLimit = std::chrono::hours(12);
    // Times of use are written back to the file at most this often per session.
    static constexpr std::chrono::milliseconds kTouchSaveInterval = std::chrono::minutes(10);
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    // filePath empty: kept in memory only. Sessions in the file that were
    // opened with another PIN (another fingerprint) are dropped.
    WebSessions(QString filePath, QByteArray pinFingerprint);

    // web-sessions.json in the folder of the settings file.
    static QString pathBeside(const QString &settingsFile);

    struct Opened
    {
        QByteArray key; // the cookie's value
        QByteArray csrf;
    };
    // A new session for a device at `peer` (the address it is counted by).
    // When all places are taken one ends: the one idle longest of the
    // peer's own if it has any, so that one device logging in again and
    // again only ends its own; else the one idle longest of the peer that
    // holds the most.
    Opened open(const QString &peer = {});
    // True when the key belongs to a live session, which counts as used now.
    bool use(const QByteArray &key);
    void end(const QByteArray &key);
    int count();
    // True while the key's session lives; unlike use(), it is not touched.
    bool isLive(const QByteArray &key) const;
    // Called after any session ended (signed out, pushed out by a new one,
    // found expired), so that what it held is let go at once.
    void setOnEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }

    // The value state-changing requests of this session carry.
    static QByteArray csrfFor(const QByteArray &key);
    // Compares without leaking where the first difference is.
    static bool sameSecret(const QByteArray &a, const QByteArray &b);

    void setClockForTesting(Clock clock) { m_clock = std::move(clock); }

private:
    static QByteArray idOf(const QByteArray &key);
    qint64 now() const;
    void dropExpired();
    void load();
    void save();

    QString m_filePath;
    QByteArray m_pinFingerprint;
    Clock m_clock;
    std::function<void()> m_onEnded;
    bool m_saving = true; // false once the file turned out unreadable
    struct Entry
    {
        qint64 lastUsed = 0;
        qint64 savedUse = 0; // lastUsed as last written to the file
        QString peer;
    };
    void makeRoomFor(const QString &peer);
    QHash<QByteArray, Entry> m_sessions; // hash of the key -> entry
};
