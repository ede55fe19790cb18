// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// An SNMPv2c GET session over one UDP socket, serving one detection or one poll.
// The socket is a plain non-blocking datagram socket watched by a
// QSocketNotifier: an answer costs one wake-up and one read, and resumes its
// GET right there.

#include "monitor/snmp/ber.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace snmp {

namespace detail {
struct Reply;
}

struct GetResult
{
    bool ok = false;
    QString value; // value text of the first binding when ok
    QString error; // why it failed, for diagnostics
    // ok, but the agent has no such object or instance, or the view ended:
    // value holds "noSuchObject", "noSuchInstance" or "endOfMibView".
    bool exception = false;
    // An answer arrived (ok, or refused with an error-status or no bindings).
    bool answered = false;
};

// One object's part of an answer to a GET of several objects.
struct ObjectValue
{
    QString value; // its value text
    bool exception = false; // noSuchObject, noSuchInstance or endOfMibView
};

struct GetManyResult
{
    // values holds one entry per object asked, in the order asked.
    bool ok = false;
    QList<ObjectValue> values;
    QString error; // why it failed, for diagnostics
    bool answered = false; // an answer arrived
    // The answer's error-status when it refused the whole request.
    qint64 errorStatus = 0;
    // The answer had error-status 0 but not one binding per object asked,
    // or not under the objects asked, in order.
    bool mismatched = false;

    static constexpr qint64 kTooBig = 1;
    bool tooBig() const { return answered && errorStatus == kTooBig; }
};

class Session : public QObject
{
    Q_OBJECT
public:
    // Binds a UDP socket on the IPv4 wildcard address at 49152 + a random
    // number below 16383 (drawing again when that port is taken).
    // Returns nullptr and sets *error when no socket can be bound or the
    // agent address is not IPv4 (IPv4-mapped IPv6 addresses count as IPv4).
    // The socket is released when the session is destroyed.
    static std::unique_ptr<Session> open(const QHostAddress &agent, quint16 agentPort, const QByteArray &community,
                                         QString *error = nullptr);
    ~Session() override;

    // GET of one OID: 5 s time-out, one resend of the same message (same
    // request-id), failure one time-out after the resend. Several GETs may
    // wait at once; answers are matched by request-id and must come from the
    // agent's address and port. An answer resumes the caller directly from
    // the socket's wake-up, a time-out or the end of the session from the
    // event loop; either way the caller may destroy the session right away.
    // Destroying the session ends every waiting GET with a failure. Never
    // throws.
    QCoro::Task<GetResult> get(const QString &oid);
    QCoro::Task<GetResult> get(Oid oid);
    // GET of several objects in one request, with the same time-out,
    // resend and matching rules. The answer must carry one binding per
    // object, under the objects asked, in order (RFC 3416); each binding's
    // value, exception or not, is judged by the caller. A request of one
    // object takes the answer's first binding, as get() does.
    QCoro::Task<GetManyResult> getMany(QList<Oid> oids);

    quint16 localPort() const;

    // Tests shorten the time-out; the program always uses 5 s. A GET keeps
    // the time-out that was set when it was sent.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // No GET waits past this time: its waits (and its resend) are cut to
    // end by then, and a GET asked for later fails at once. For a caller
    // that must end in a given time whatever the agent does; none by default.
    void setDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Session(int socket, quint16 localPort, quint32 agentIPv4, quint16 agentPort, const QByteArray &community);
    // Every GET in one coroutine.
    QCoro::Task<detail::Reply> request(QList<Oid> oids);

    struct Private;
    std::unique_ptr<Private> d;
    std::chrono::milliseconds m_timeout{5000};
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
};

} // namespace snmp
