// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/snmp/snmp_session.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <QTimerEvent>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace snmp {

namespace detail {
// What became of one request: failed, refused, or answered with bindings.
struct Reply
{
    bool ok = false; // an answer with error-status 0
    bool answered = false;
    QString error;
    qint64 errorStatus = 0;
    QList<VarBind> bindings;
};
} // namespace detail

namespace {

using detail::Reply;

using Clock = std::chrono::steady_clock;

constexpr quint16 kFirstLocalPort = 49152;
constexpr quint32 kLocalPortSpan = 16383;
constexpr int kBindAttempts = 50;
constexpr quint32 kRequestIdLimit = 100000000;
constexpr int kRequestIdAttempts = 1000;
constexpr int kDatagramsPerWake = 256;
constexpr size_t kReceiveBufferSize = 65536; // above the largest UDP payload over IPv4 (65507)

Reply failure(const QString &why)
{
    Reply reply;
    reply.error = why;
    return reply;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One waiting GET. It lives in the frame of the get() coroutine, so it stays
// valid exactly as long as that coroutine is suspended on it.
struct Waiter
{
    std::coroutine_handle<> handle;
    std::optional<Reply> result;
};

struct WaitForResult
{
    Waiter *waiter;
    bool await_ready() const noexcept { return waiter->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->handle = h; }
    void await_resume() const noexcept { }
};

void resumeNow(Waiter *waiter)
{
    if (auto handle = std::exchange(waiter->handle, {}))
        handle.resume();
}

// Time-outs and the end of the session resume their GETs from the event
// loop, never from inside a Session member that goes on afterwards: whatever
// the caller does next (including destroying the session) then runs outside
// our stack frames.
void resumeLater(Waiter *waiter)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { resumeNow(waiter); });
}

QString errorStatusName(qint64 status)
{
    static const char *const names[] = {
        "noError",
        "tooBig",
        "noSuchName",
        "badValue",
        "readOnly",
        "genErr",
        "noAccess",
        "wrongType",
        "wrongLength",
        "wrongEncoding",
        "wrongValue",
        "noCreation",
        "inconsistentValue",
        "resourceUnavailable",
        "commitFailed",
        "undoFailed",
        "authorizationError",
        "notWritable",
        "inconsistentName",
    };
    if (status >= 0 && status < qint64(std::size(names)))
        return QString::fromLatin1(names[status]);
    return QStringLiteral("unknown");
}

} // namespace

struct Session::Private
{
    struct Request
    {
        qint64 id = 0;
        QByteArray datagram;
        Waiter *waiter = nullptr;
        std::chrono::milliseconds timeout; // the session's when it was sent
        Clock::time_point deadline;
        bool resent = false;
    };

    Session *q = nullptr;
    int fd = -1;
    quint16 localPort = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    sockaddr_in agent{};
    QByteArray community;
    std::vector<Request> waiting; // a poll has one at a time
    std::unique_ptr<char[]> buffer;
    // One timer for the whole session, due at (or before) the earliest
    // deadline; it is moved only when a request needs it sooner.
    int timerId = 0;
    Clock::time_point timerDue;

    QString agentText() const;
    std::vector<Request>::iterator find(qint64 requestId);
    QString start(const QList<Oid> &oids, Waiter *waiter);
    bool send(const QByteArray &datagram, int *error);
    void armTimer(Clock::time_point now);
    // `due`, or the session's deadline when that comes first.
    Clock::time_point waitUntil(Clock::time_point due) const
    {
        return q->m_deadline ? std::min(due, *q->m_deadline) : due;
    }
    void expire();
    void readDatagrams();
    Waiter *take(const sockaddr_in &from, const char *data, qsizetype size);
    void finishLater(std::vector<Request>::iterator it, Reply result);
};

QString Session::Private::agentText() const
{
    return QStringLiteral("%1:%2")
        .arg(QHostAddress(ntohl(agent.sin_addr.s_addr)).toString())
        .arg(ntohs(agent.sin_port));
}

std::vector<Session::Private::Request>::iterator Session::Private::find(qint64 requestId)
{
    return std::find_if(waiting.begin(), waiting.end(), [requestId](const Request &r) { return r.id == requestId; });
}

QString Session::Private::start(const QList<Oid> &oids, Waiter *waiter)
{
    qint64 requestId = -1;
    for (int i = 0; i < kRequestIdAttempts; ++i) {
        const qint64 candidate = QRandomGenerator::global()->bounded(kRequestIdLimit);
        if (find(candidate) == waiting.end()) {
            requestId = candidate;
            break;
        }
    }
    if (requestId < 0)
        return QStringLiteral("no free request-id");

    Message message;
    message.version = 1;
    message.community = community;
    message.pdu = PduType::GetRequest;
    message.requestId = requestId;
    for (const Oid &oid : oids)
        message.bindings.append(VarBind{oid, Value::null()});

    if (q->m_deadline && Clock::now() >= *q->m_deadline)
        return QStringLiteral("time-out: the time for %1 is up").arg(agentText());
    Request request;
    request.id = requestId;
    request.datagram = encodeMessage(message);
    request.waiter = waiter;
    int error = 0;
    if (!send(request.datagram, &error))
        return QStringLiteral("send failed: ") + systemError(error);

    const Clock::time_point now = Clock::now();
    request.timeout = q->m_timeout;
    request.deadline = waitUntil(now + request.timeout);
    waiting.push_back(std::move(request));
    armTimer(now);
    return {};
}

bool Session::Private::send(const QByteArray &datagram, int *error)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t sent = ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                                      reinterpret_cast<const sockaddr *>(&agent), sizeof agent);
        if (sent == datagram.size())
            return true;
        *error = sent < 0 ? errno : EMSGSIZE;
        if (*error != EINTR)
            return false;
    }
    return false;
}

void Session::Private::armTimer(Clock::time_point now)
{
    if (waiting.empty())
        return; // a running timer finds nothing to do and stops
    Clock::time_point earliest = waiting.front().deadline;
    for (const Request &r : waiting)
        earliest = std::min(earliest, r.deadline);
    if (timerId != 0 && timerDue <= earliest)
        return; // it fires in time and looks again
    if (timerId != 0)
        q->killTimer(timerId);
    // Rounded up: the timer never fires before the deadline (a precise
    // timer does not fire early; a coarse one may by 5 %).
    const auto wait
        = std::max(std::chrono::ceil<std::chrono::milliseconds>(earliest - now), std::chrono::milliseconds(0));
    timerId = q->startTimer(wait, Qt::PreciseTimer);
    timerDue = now + wait;
}

void Session::Private::expire()
{
    if (timerId != 0)
        q->killTimer(timerId);
    timerId = 0;
    const Clock::time_point now = Clock::now();
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->deadline > now) {
            ++it;
            continue;
        }
        if (it->resent || (q->m_deadline && now >= *q->m_deadline)) {
            finishLater(it, failure(QStringLiteral("time-out: no answer from %1").arg(agentText())));
            it = waiting.erase(it);
            continue;
        }
        // One resend, byte for byte the same message, same request-id.
        it->resent = true;
        int error = 0;
        if (!send(it->datagram, &error)) {
            finishLater(it, failure(QStringLiteral("send failed: ") + systemError(error)));
            it = waiting.erase(it);
            continue;
        }
        it->deadline = waitUntil(now + it->timeout);
        ++it;
    }
    armTimer(now);
}

void Session::Private::readDatagrams()
{
    // The notifier is level-triggered and stays enabled: whatever is left
    // in the queue wakes us again on the next turn of the event loop, so no
    // wake-up can leave the session deaf, and a flood is read in slices
    // between timers and other work. A wake-up that finds the queue empty
    // costs one failed read.
    for (int i = 0; i < kDatagramsPerWake; ++i) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size
            = ::recvfrom(fd, buffer.get(), kReceiveBufferSize, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            continue; // EINTR, or an error the stack queued (reading clears it)
        }
        if (Waiter *answered = take(from, buffer.get(), size)) {
            // The last thing done here: the caller may send its next GET, or
            // destroy the session, before this returns. A deletion inside
            // the notifier's signal is safe (QSocketNotifier guards it).
            resumeNow(answered);
            return;
        }
    }
}

Waiter *Session::Private::take(const sockaddr_in &from, const char *data, qsizetype size)
{
    // Only the agent's own address and port may answer.
    if (from.sin_family != AF_INET || from.sin_port != agent.sin_port || from.sin_addr.s_addr != agent.sin_addr.s_addr)
        return nullptr;
    const auto message = decodeMessage(QByteArray::fromRawData(data, size));
    if (!message || message->pdu != PduType::Response)
        return nullptr;
    const auto it = find(message->requestId);
    if (it == waiting.end())
        return nullptr;

    Reply result;
    result.answered = true;
    if (message->errorStatus != 0) {
        result.error = QStringLiteral("error-status %1 (%2), index %3")
                           .arg(message->errorStatus)
                           .arg(errorStatusName(message->errorStatus))
                           .arg(message->errorIndex);
        result.errorStatus = message->errorStatus;
    } else {
        result.ok = true;
        result.bindings = std::move(message->bindings);
    }
    Waiter *waiter = it->waiter;
    waiting.erase(it);
    waiter->result = std::move(result);
    return waiter;
}

void Session::Private::finishLater(std::vector<Request>::iterator it, Reply result)
{
    it->waiter->result = std::move(result);
    resumeLater(it->waiter);
}

Session::Session(int socket, quint16 localPort, quint32 agentIPv4, quint16 agentPort, const QByteArray &community)
    : d(std::make_unique<Private>())
{
    d->q = this;
    d->fd = socket;
    d->localPort = localPort;
    d->agent.sin_family = AF_INET;
    d->agent.sin_port = htons(agentPort);
    d->agent.sin_addr.s_addr = htonl(agentIPv4);
    d->community = community;
    d->buffer.reset(new char[kReceiveBufferSize]);
    d->notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] { d->readDatagrams(); });
}

Session::~Session()
{
    // Waiting GETs end with a failure; their coroutines resume from the
    // event loop after this object is gone and never touch it again.
    for (auto it = d->waiting.begin(); it != d->waiting.end(); ++it)
        d->finishLater(it, failure(QStringLiteral("session closed")));
    d->waiting.clear();
    d->notifier->setEnabled(false);
    d->notifier.reset();
    ::close(d->fd);
}

std::unique_ptr<Session> Session::open(const QHostAddress &agent, quint16 agentPort, const QByteArray &community,
                                       QString *error)
{
    bool isIPv4 = false;
    const quint32 agentIPv4 = agent.toIPv4Address(&isIPv4); // accepts ::ffff:a.b.c.d too
    if (!isIPv4) {
        if (error)
            *error = QStringLiteral("agent address %1 is not an IPv4 address").arg(agent.toString());
        return nullptr;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open a UDP socket: ") + systemError(errno);
        return nullptr;
    }
    // No SO_REUSEADDR: a port that another socket holds counts as taken.
    int lastError = 0;
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        const auto port = quint16(kFirstLocalPort + QRandomGenerator::global()->bounded(kLocalPortSpan));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0)
            return std::unique_ptr<Session>(new Session(fd, port, agentIPv4, agentPort, community));
        lastError = errno;
        if (lastError != EADDRINUSE && lastError != EACCES)
            break;
    }
    ::close(fd);
    if (error)
        *error = QStringLiteral("cannot bind a local UDP port: ") + systemError(lastError);
    return nullptr;
}

QCoro::Task<GetResult> Session::get(const QString &oid)
{
    const std::optional<Oid> parsed = parseOid(oid);
    if (!parsed)
        co_return GetResult{false, {}, QStringLiteral("not an OID: ") + oid};
    co_return co_await get(*parsed);
}

QCoro::Task<GetResult> Session::get(Oid oid)
{
    // Nothing of the session is touched after the wait: it may be gone.
    QList<Oid> oids;
    oids.append(std::move(oid));
    const Reply reply = co_await request(std::move(oids));
    if (!reply.ok)
        co_return GetResult{false, {}, reply.error, false, reply.answered};
    if (reply.bindings.isEmpty())
        co_return GetResult{false, {}, QStringLiteral("answer without variable bindings"), false, true};
    const Value &value = reply.bindings.first().value;
    co_return GetResult{true, valueText(value), {}, isException(value.type), true};
}

QCoro::Task<GetManyResult> Session::getMany(QList<Oid> oids)
{
    const QList<Oid> asked = oids;
    const Reply reply = co_await request(std::move(oids));
    GetManyResult result;
    result.answered = reply.answered;
    result.errorStatus = reply.errorStatus;
    result.error = reply.error;
    if (!reply.ok)
        co_return result;
    // One object: the first binding, whatever its name, as get() takes it.
    const bool matches = asked.size() == 1 ? !reply.bindings.isEmpty()
                                           : reply.bindings.size() == asked.size()
            && std::equal(asked.cbegin(), asked.cend(), reply.bindings.cbegin(),
                          [](const Oid &oid, const VarBind &binding) { return oid == binding.oid; });
    if (!matches) {
        result.mismatched = true;
        result.error = reply.bindings.isEmpty()
            ? QStringLiteral("answer without variable bindings")
            : QStringLiteral("answer with %1 bindings that do not match the %2 objects asked")
                  .arg(reply.bindings.size())
                  .arg(asked.size());
        co_return result;
    }
    result.ok = true;
    result.values.reserve(asked.size());
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const Value &value = reply.bindings.at(i).value;
        result.values.append(ObjectValue{valueText(value), isException(value.type)});
    }
    co_return result;
}

QCoro::Task<Reply> Session::request(QList<Oid> oids)
{
    if (oids.isEmpty())
        co_return failure(QStringLiteral("no object to ask for"));

    Waiter waiter;
    const QString error = d->start(oids, &waiter);
    if (!error.isEmpty())
        co_return failure(error);

    // From here on only the waiter is used: the session may be gone when
    // this coroutine resumes.
    co_await WaitForResult{&waiter};
    co_return std::move(*waiter.result);
}

void Session::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == d->timerId)
        d->expire();
    else
        QObject::timerEvent(event);
}

quint16 Session::localPort() const
{
    return d->localPort;
}

} // namespace snmp
