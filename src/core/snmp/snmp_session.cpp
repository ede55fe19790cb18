#include "snmp_session.h"

#include <QHash>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <coroutine>
#include <optional>
#include <utility>

namespace snmp {

namespace {

constexpr quint16 kFirstLocalPort = 49152;
constexpr quint32 kLocalPortSpan = 16383;
constexpr int kBindAttempts = 50;
constexpr quint32 kRequestIdLimit = 100000000;
constexpr int kRequestIdAttempts = 1000;
constexpr int kDatagramsPerWake = 256;
constexpr qint64 kMaxDatagramSize = 65507; // the largest UDP payload over IPv4

GetResult failure(const QString &why)
{
    return GetResult{false, {}, why};
}

// One waiting GET. It lives in the frame of the get() coroutine, so it stays
// valid exactly as long as that coroutine is suspended on it.
struct Waiter
{
    std::coroutine_handle<> handle;
    std::optional<GetResult> result;
};

struct WaitForResult
{
    Waiter *waiter;
    bool await_ready() const noexcept { return waiter->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->handle = h; }
    void await_resume() const noexcept {}
};

// The waiting coroutine is resumed from the event loop, never from inside a
// Session member: whatever the caller does next (including destroying the
// session) then runs outside our stack frames.
void resumeLater(Waiter *waiter)
{
    QTimer::singleShot(0, [waiter] {
        if (auto handle = std::exchange(waiter->handle, {}))
            handle.resume();
    });
}

QString errorStatusName(qint64 status)
{
    static const char *const names[] = {
        "noError", "tooBig", "noSuchName", "badValue", "readOnly", "genErr",
        "noAccess", "wrongType", "wrongLength", "wrongEncoding", "wrongValue",
        "noCreation", "inconsistentValue", "resourceUnavailable", "commitFailed",
        "undoFailed", "authorizationError", "notWritable", "inconsistentName",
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
        QByteArray datagram;
        Waiter *waiter = nullptr;
        QTimer *timer = nullptr;
        bool resent = false;
    };

    Session *q = nullptr;
    std::unique_ptr<QUdpSocket> socket;
    QHostAddress agent;
    quint16 agentPort = 0;
    QByteArray community;
    QHash<qint64, Request> waiting; // by request-id

    QString start(const Oid &oid, Waiter *waiter);
    bool send(const QByteArray &datagram);
    void expire(qint64 requestId);
    void readDatagrams();
    void take(const QNetworkDatagram &datagram);
    void finish(qint64 requestId, GetResult result);
};

QString Session::Private::start(const Oid &oid, Waiter *waiter)
{
    qint64 requestId = -1;
    for (int i = 0; i < kRequestIdAttempts; ++i) {
        const qint64 candidate = QRandomGenerator::global()->bounded(kRequestIdLimit);
        if (!waiting.contains(candidate)) {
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
    message.bindings.append(VarBind{oid, Value::null()});

    Request request;
    request.datagram = encodeMessage(message);
    request.waiter = waiter;
    if (!send(request.datagram))
        return QStringLiteral("send failed: ") + socket->errorString();

    request.timer = new QTimer(q);
    request.timer->setSingleShot(true);
    request.timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    QObject::connect(request.timer, &QTimer::timeout, q, [this, requestId] { expire(requestId); });
    request.timer->start(q->m_timeout);
    waiting.insert(requestId, request);
    return {};
}

bool Session::Private::send(const QByteArray &datagram)
{
    return socket->writeDatagram(datagram, agent, agentPort) == datagram.size();
}

void Session::Private::expire(qint64 requestId)
{
    const auto it = waiting.find(requestId);
    if (it == waiting.end())
        return;
    if (it->resent) {
        finish(requestId, failure(QStringLiteral("time-out: no answer from %1:%2")
                                      .arg(agent.toString()).arg(agentPort)));
        return;
    }
    // One resend, byte for byte the same message, same request-id.
    it->resent = true;
    if (!send(it->datagram)) {
        finish(requestId, failure(QStringLiteral("send failed: ") + socket->errorString()));
        return;
    }
    it->timer->start(q->m_timeout);
}

void Session::Private::readDatagrams()
{
    // QUdpSocket signals readyRead again only after a read: a wake-up that
    // finds nothing queued (it happens on a busy machine) would leave the
    // session deaf for good. So such a call still reads once; that read
    // fails harmlessly (errorOccurred, which nothing here listens to), or
    // takes a datagram that has just arrived.
    if (!socket->hasPendingDatagrams()) {
        const QNetworkDatagram late = socket->receiveDatagram(kMaxDatagramSize);
        if (late.isValid())
            take(late);
    }
    for (int i = 0; i < kDatagramsPerWake && socket->hasPendingDatagrams(); ++i)
        take(socket->receiveDatagram());
    // A flood is read in slices so that timers and other work still run.
    if (socket->hasPendingDatagrams())
        QTimer::singleShot(0, q, [this] { readDatagrams(); });
}

void Session::Private::take(const QNetworkDatagram &datagram)
{
    // Only the agent's own address and port may answer.
    if (datagram.senderPort() != int(agentPort)
        || !datagram.senderAddress().isEqual(agent, QHostAddress::ConvertV4MappedToIPv4))
        return;
    const auto message = decodeMessage(datagram.data());
    if (!message || message->pdu != PduType::Response || !waiting.contains(message->requestId))
        return;

    if (message->errorStatus != 0) {
        GetResult result = failure(QStringLiteral("error-status %1 (%2), index %3")
                                       .arg(message->errorStatus)
                                       .arg(errorStatusName(message->errorStatus))
                                       .arg(message->errorIndex));
        result.answered = true;
        finish(message->requestId, result);
    } else if (message->bindings.isEmpty()) {
        GetResult result = failure(QStringLiteral("answer without variable bindings"));
        result.answered = true;
        finish(message->requestId, result);
    } else {
        const Value &value = message->bindings.first().value;
        finish(message->requestId, GetResult{true, valueText(value), {}, isException(value.type), true});
    }
}

void Session::Private::finish(qint64 requestId, GetResult result)
{
    const auto it = waiting.find(requestId);
    if (it == waiting.end())
        return;
    const Request request = *it;
    waiting.erase(it);
    request.timer->stop();
    request.timer->deleteLater(); // we may be inside its timeout signal
    request.waiter->result = std::move(result);
    resumeLater(request.waiter);
}

Session::Session(QUdpSocket *socket, const QHostAddress &agent, quint16 agentPort, const QByteArray &community)
    : d(std::make_unique<Private>())
{
    d->q = this;
    d->socket.reset(socket);
    d->agent = agent;
    d->agentPort = agentPort;
    d->community = community;
    connect(socket, &QUdpSocket::readyRead, this, [this] { d->readDatagrams(); });
}

Session::~Session()
{
    // Waiting GETs end with a failure; their coroutines resume from the
    // event loop after this object is gone and never touch it again.
    const auto ids = d->waiting.keys();
    for (const qint64 id : ids)
        d->finish(id, failure(QStringLiteral("session closed")));
    d->socket.reset();
}

std::unique_ptr<Session> Session::open(const QHostAddress &agent, quint16 agentPort,
                                       const QByteArray &community, QString *error)
{
    bool isIPv4 = false;
    const quint32 agentIPv4 = agent.toIPv4Address(&isIPv4); // accepts ::ffff:a.b.c.d too
    if (!isIPv4) {
        if (error)
            *error = QStringLiteral("agent address %1 is not an IPv4 address").arg(agent.toString());
        return nullptr;
    }

    QString lastError;
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        const auto port = quint16(kFirstLocalPort + QRandomGenerator::global()->bounded(kLocalPortSpan));
        auto socket = std::make_unique<QUdpSocket>();
        // DontShareAddress: a port that another socket holds must count as taken.
        if (socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
            return std::unique_ptr<Session>(new Session(socket.release(), QHostAddress(agentIPv4), agentPort, community));
        lastError = socket->errorString();
    }
    if (error)
        *error = QStringLiteral("cannot bind a local UDP port: ") + lastError;
    return nullptr;
}

QCoro::Task<GetResult> Session::get(const QString &oid)
{
    const auto arcs = parseOid(oid);
    if (!arcs)
        co_return failure(QStringLiteral("not an OID: ") + oid);

    Waiter waiter;
    const QString error = d->start(*arcs, &waiter);
    if (!error.isEmpty())
        co_return failure(error);

    // From here on only the waiter is used: the session may be gone when
    // this coroutine resumes.
    co_await WaitForResult{&waiter};
    co_return std::move(*waiter.result);
}

quint16 Session::localPort() const
{
    return d->socket ? d->socket->localPort() : 0;
}

} // namespace snmp
