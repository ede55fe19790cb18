// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "web/web_sessions.h"

#include "common/diagnostics.h"
#include "web/web_log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kKeyBytes = 32;

QByteArray base64Url(const QByteArray &bytes)
{
    // URL-safe alphabet with no trailing '=', so the key fits a cookie unchanged and ids and CSRF
    // values are plain strings in JSON. The 32-byte keys and 32-byte SHA-256 digests each come out
    // as 43 characters.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

WebSessions::WebSessions(QString filePath, QByteArray pinFingerprint)
    : m_filePath(std::move(filePath))
    , m_pinFingerprint(std::move(pinFingerprint))
{
    // Loading at construction means sessions from the file are in place before the first open() or
    // use().
    load();
}

QString WebSessions::pathBeside(const QString &settingsFile)
{
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/web-sessions.json");
}

qint64 WebSessions::now() const
{
    // Milliseconds since the epoch, not a monotonic clock, so that lastUsed values written to the
    // file still mean something after a restart.
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

QByteArray WebSessions::idOf(const QByteArray &key)
{
    // Sessions are stored and looked up by the SHA-256 of the key's text, so the file holds
    // nothing a browser could send as a cookie. use(), end() and isLive() hash the presented key
    // the same way.
    return base64Url(QCryptographicHash::hash(key, QCryptographicHash::Sha256));
}

QByteArray WebSessions::csrfFor(const QByteArray &key)
{
    // The "csrf:" prefix makes this hash differ from idOf() of the same key, so a stored id never
    // equals the session's CSRF value.
    return base64Url(QCryptographicHash::hash("csrf:" + key, QCryptographicHash::Sha256));
}

bool WebSessions::sameSecret(const QByteArray &a, const QByteArray &b)
{
    // A length mismatch answers at once; only equal-length contents are compared byte for byte.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Every byte is visited and folded into diff, whatever the position of the first mismatch.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

void WebSessions::makeRoomFor(const QString &peer)
{
    QHash<QString, int> held;
    for (const Entry &entry : std::as_const(m_sessions))
        ++held[entry.peer];
    QString giver = peer;
    // A peer that holds no session gives up one of the largest holder's, with ties going to the
    // first met in hash order. Example: A holds 30 and B holds 34, so a newcomer C takes from B,
    // while A logging in again loses only its own oldest.
    if (!held.contains(peer)) {
        int most = 0;
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                giver = it.key();
            }
        }
    }
    auto oldest = m_sessions.end();
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if (it->peer == giver && (oldest == m_sessions.end() || it->lastUsed < oldest->lastUsed))
            oldest = it;
    }
    // open() calls this only when every place is taken, so the chosen giver holds at least one
    // session here.
    if (oldest != m_sessions.end())
        m_sessions.remove(oldest.key());
}

WebSessions::Opened WebSessions::open(const QString &peer)
{
    // Expired sessions go first, so a place freed by age saves a live session from being pushed
    // out.
    dropExpired();
    bool pushedOut = false;
    if (m_sessions.size() >= kMaxSessions) {
        makeRoomFor(peer);
        pushedOut = true;
    }
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    // 32 bytes are 8 quint32 words, so fillRange overwrites every byte of the uninitialized
    // buffer.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), kKeyBytes / 4);
    Opened opened{base64Url(key), {}};
    // The id and CSRF value are derived from the base64 text that goes in the cookie, not from the
    // raw random bytes.
    opened.csrf = csrfFor(opened.key);
    const qint64 t = now();
    m_sessions.insert(idOf(opened.key), Entry{t, t, peer});
    save();
    // The callback runs only after the new session is saved, and only when another was pushed out.
    if (pushedOut && m_onEnded)
        m_onEnded();
    return opened;
}

bool WebSessions::use(const QByteArray &key)
{
    if (key.isEmpty())
        return false;
    const QByteArray id = idOf(key);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return false;
    const qint64 t = now();
    // Idle for exactly 12 hours already counts as ended, the same >= test as dropExpired() and
    // isLive().
    if (t - it->lastUsed >= kIdleLimit.count()) {
        m_sessions.remove(id);
        save();
        if (m_onEnded)
            m_onEnded();
        return false;
    }
    it->lastUsed = t;
    // Use is recorded in memory every time, but written only when 10 minutes have passed since
    // this entry was last saved. Saved at minute 0, a use at minute 9 writes nothing and a use at
    // minute 10 writes. After a restart a session can therefore look up to 10 minutes more idle
    // than it was.
    if (t - it->savedUse >= kTouchSaveInterval.count())
        save();
    return true;
}

void WebSessions::end(const QByteArray &key)
{
    // An unknown or empty key removes nothing, so there is neither a save nor a callback.
    if (m_sessions.remove(idOf(key)) > 0) {
        save();
        if (m_onEnded)
            m_onEnded();
    }
}

bool WebSessions::isLive(const QByteArray &key) const
{
    if (key.isEmpty())
        return false;
    const auto it = m_sessions.constFind(idOf(key));
    return it != m_sessions.cend() && now() - it->lastUsed < kIdleLimit.count();
}

int WebSessions::count()
{
    // Expired sessions are dropped first, which can save the file and fire the ended callback.
    dropExpired();
    return int(m_sessions.size());
}

void WebSessions::dropExpired()
{
    const qint64 t = now();
    const auto before = m_sessions.size();
    m_sessions.removeIf([&](const auto &it) { return t - it.value().lastUsed >= kIdleLimit.count(); });
    if (m_sessions.size() != before) {
        save();
        if (m_onEnded)
            m_onEnded();
    }
}

void WebSessions::load()
{
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.exists())
        return;
    const auto unreadable = [this](const QString &why) {
        // Turning saving off keeps the unreadable file from being overwritten by this run's
        // sessions.
        m_saving = false;
        diag::err(lcWeb(),
                  QStringLiteral("web remote: %1 %2; it is left as it is, and sessions last until the controller "
                                 "ends")
                      .arg(m_filePath, why));
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    // Parsing without exceptions; bad JSON comes back as a discarded value.
    const Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("pin") || !doc["pin"].is_string()
        || !doc.contains("sessions") || !doc["sessions"].is_array())
        return unreadable(QStringLiteral("is not a sessions file"));
    // An empty fingerprint also loads nothing, so no session survives a restart then.
    if (QByteArray::fromStdString(doc["pin"].get<std::string>()) != m_pinFingerprint || m_pinFingerprint.isEmpty())
        return; // another PIN: its sessions are over (and the file is rewritten with the next one)
    for (const Json &session : doc["sessions"]) {
        // Malformed entries are skipped one by one; the rest of the file still loads.
        if (!session.is_object() || !session.contains("id") || !session["id"].is_string()
            || !session.contains("lastUsed") || !session["lastUsed"].is_number_integer())
            continue;
        const qint64 lastUsed = session["lastUsed"].get<qint64>();
        // Files from before sessions kept their peer count as one peer "".
        const auto peer = session.find("peer");
        m_sessions.insert(QByteArray::fromStdString(session["id"].get<std::string>()),
                          Entry{lastUsed, lastUsed,
                                peer != session.end() && peer->is_string()
                                    ? QString::fromStdString(peer->get<std::string>())
                                    : QString()});
        // At most kMaxSessions entries are taken from the file.
        if (m_sessions.size() >= kMaxSessions)
            break;
    }
}

void WebSessions::save()
{
    // There is no file to write without a path, or after load() found the file unreadable.
    if (m_filePath.isEmpty() || !m_saving)
        return;
    Json doc = Json::object();
    doc["pin"] = m_pinFingerprint.toStdString();
    Json list = Json::array();
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        list.push_back(
            Json{{"id", it.key().toStdString()}, {"lastUsed", it->lastUsed}, {"peer", it->peer.toStdString()}});
        // Each entry's savedUse is reset as it is written, so use() counts its 10 minutes from
        // this save.
        it->savedUse = it->lastUsed;
    }
    doc["sessions"] = std::move(list);
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes beside the target and replaces it only at commit(), so a failed write
    // leaves the previous file whole.
    QSaveFile file(m_filePath);
    const std::string text = doc.dump(1) + "\n";
    // Owner-only before a byte is written, as the installation file.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        // A failed save is only logged; the sessions in memory go on working.
        diag::err(lcWeb(),
                  QStringLiteral("web remote: sessions not saved in %1: %2").arg(m_filePath, file.errorString()));
    }
}
