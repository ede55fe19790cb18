// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "web/web_remote_server.h"

#include "catalog/stored_catalog.h"
#include "common/diagnostics.h"
#include "site/site_rules.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "web/web_log.h"
#include "web/web_messages.h"
#include "web/web_state.h"

#include <QAbstractHttpServer>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QLoggingCategory>
#include <QNetworkCookie>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;
using Status = QHttpServerResponder::StatusCode;

// The header a page puts its session's token in; a browser never sends it
// on its own, and another site's page cannot set it without our consent.
constexpr char kTokenHeader[] = "X-Lumeno-Token";
constexpr QStringView kAssetRoot = u":/lumeno-web";
constexpr QStringView kEventsPath = u"/api/events";
// Bytes a connection reads ahead of the HTTP server: enough for a whole
// request, and bounding what a sender of endless headers can hold.
constexpr qint64 kSocketReadAhead = 4 * web::kMaxRequestBytes;
// More messages than this from one socket in a window close it.
constexpr int kMaxMessagesPerWindow = 30;
constexpr qint64 kMessageWindowMs = 10'000;
// What the system buffers of a connection's answers.
constexpr qint64 kSocketSendBuffer = 64 * 1024;
// A closing socket whose peer does not answer the close is cut this much later.
constexpr int kCloseGraceMs = 5000;
// The page's session cookie outlives a browser restart; the server ends the
// session after 12 hours idle whatever the cookie says.
constexpr int kCookieDays = 30;
// Every refusal closes with "policy violated" and says why; a page whose
// session is gone learns it from its next session check.
constexpr auto kCloseNoSession = QWebSocketProtocol::CloseCodePolicyViolated;
constexpr auto kCloseTryLater = QWebSocketProtocol::CloseCodePolicyViolated;

// Sent with every answer. The page is its own files only: scripts and styles
// from this server (none inline), its socket to this same host ('self' covers
// ws: and wss: there), and no other site may frame it. X-Frame-Options is
// for browsers older than frame-ancestors.
struct Header
{
    const char *name;
    const char *value;
};
constexpr Header kGuardHeaders[] = {
    {"Content-Security-Policy", "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
};

// Every answer leaves through here, with the guard headers; the 413 written
// before a request reaches the HTTP server adds the same list.
void send(QHttpServerResponse &response, QHttpServerResponder &responder)
{
    for (const Header &header : kGuardHeaders)
        response.addHeader(header.name, header.value);
    response.write(std::move(responder));
}

QByteArray json(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void reply(QHttpServerResponder &responder, Status status, const QByteArray &body,
           const QList<std::pair<QByteArray, QByteArray>> &headers = {})
{
    QHttpServerResponse response(QByteArrayLiteral("application/json"), body, status);
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    for (const auto &[name, value] : headers)
        response.addHeader(name, value);
    send(response, responder);
}

void refuse(QHttpServerResponder &responder, Status status, const QString &why)
{
    reply(responder, status, web::errorJson(why));
}

QByteArray sessionCookie(const QByteArray &key)
{
    QNetworkCookie cookie(web::kSessionCookie, key);
    cookie.setHttpOnly(true);
    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
    cookie.setPath(QStringLiteral("/"));
    cookie.setExpirationDate(key.isEmpty() ? QDateTime::fromSecsSinceEpoch(0, Qt::UTC)
                                           : QDateTime::currentDateTimeUtc().addDays(kCookieDays));
    return cookie.toRawForm(QNetworkCookie::Full);
}

QString addressText(const QHostAddress &address)
{
    bool mapped = false;
    const QHostAddress v4(address.toIPv4Address(&mapped));
    return mapped ? v4.toString() : address.toString();
}

QByteArray mimeTypeOf(const QString &path)
{
    if (path.endsWith(u".html"_s))
        return QByteArrayLiteral("text/html; charset=utf-8");
    if (path.endsWith(u".js"_s))
        return QByteArrayLiteral("text/javascript; charset=utf-8");
    if (path.endsWith(u".css"_s))
        return QByteArrayLiteral("text/css; charset=utf-8");
    if (path.endsWith(u".svg"_s))
        return QByteArrayLiteral("image/svg+xml");
    return QByteArrayLiteral("application/octet-stream");
}

// A page of this server opens its socket from this server's own origin;
// another site's page (which could borrow the cookie) does not.
bool sameOrigin(const QString &origin, const QByteArray &host)
{
    if (origin.isEmpty() || host.isEmpty())
        return false;
    const QString authority = QString::fromLatin1(host);
    return origin.compare(QStringLiteral("http://") + authority, Qt::CaseInsensitive) == 0
        || origin.compare(QStringLiteral("https://") + authority, Qt::CaseInsensitive) == 0;
}

// Qt's HTTP server logs requests with their bodies when its debug lines are
// on, and a body may hold the PIN: those lines stay off, whatever the rules.
QLoggingCategory::CategoryFilter previousFilter = nullptr;
void keepHttpServerQuiet(QLoggingCategory *category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

// Without a PIN only this machine may open a session, and only by a
// loopback address or "localhost": another site's page that had its name
// point at 127.0.0.1 (DNS rebinding) names itself in the Host header.
QString hostName(const QByteArray &host)
{
    QString name = QString::fromLatin1(host).trimmed();
    if (name.startsWith(u'[')) {
        name = name.mid(1, name.indexOf(u']') - 1);
    } else if (const qsizetype colon = name.lastIndexOf(u':'); colon >= 0) {
        name.truncate(colon);
    }
    return name;
}

bool hostIsThisMachine(const QByteArray &host)
{
    const QString name = hostName(host);
    return name.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || QHostAddress(name).isLoopback();
}

// A name that is no address of ours and not on the list is another site's
// (DNS rebinding) or a scan: its requests are not for us.
bool hostIsOurs(const QByteArray &host, const QStringList &names)
{
    const QString name = hostName(host);
    if (name.isEmpty())
        return false;
    if (QHostAddress address; address.setAddress(name) && !name.contains(u'%'))
        return true;
    return name.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || names.contains(name.toLower());
}

bool asksForSocket(const QHttpServerRequest &request)
{
    return request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

// "Connection: keep-alive, Upgrade" names the upgrade among other tokens.
bool connectionUpgrades(const QHttpServerRequest &request)
{
    for (const QByteArray &token : request.value("Connection").split(',')) {
        if (token.trimmed().compare("upgrade", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// A connection with the bytes of its current request counted, and what the
// connection limits and deadlines go by.
class MeteredSocket : public QTcpSocket
{
public:
    using QTcpSocket::QTcpSocket;
    qint64 requestBytes = 0;
    bool refused = false;
    bool paused = false; // the next request waits until the answers are taken
    bool served = false; // a request was answered: deadlines are the idle one's
    QString addressKey;
    qint64 since = 0; // opened, or last request answered
    qint64 requestStart = 0; // first byte of the current request
    qint64 lastMoved = 0; // unsent answers last went out

    bool idle() const { return requestBytes == 0 && !paused && bytesToWrite() == 0; }
};

// Hands every complete request to the server; Qt reads and frames it.
class WebHttp : public QAbstractHttpServer
{
public:
    explicit WebHttp(WebRemoteServer *server)
        : m_server(server)
    { }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        auto *metered = dynamic_cast<MeteredSocket *>(socket);
        if (metered)
            metered->requestBytes = 0;
        const bool go = m_server->handle(request, makeResponder(request, socket), socket);
        if (!metered)
            return go;
        if (asksForSocket(request) && go) {
            // Sockets are counted and bounded as sockets from here on.
            m_server->m_connections.removeOne(metered);
            return true;
        }
        m_server->answered(metered);
        return go;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override { }

private:
    WebRemoteServer *m_server;
};

// Qt's HTTP server reads a request whole before it is handed over, however
// long it is: each connection counts the bytes of its current request before
// the server sees them, and past the limit answers 413 and closes, so an
// over-long request is neither kept nor acted on.
class WebListener : public QTcpServer
{
public:
    explicit WebListener(WebRemoteServer *server)
        : m_server(server)
    { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new MeteredSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setReadBufferSize(kSocketReadAhead);
        // The system's own buffer for answers stays small too: a client that
        // does not read is noticed (and paused) before it holds megabytes.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(kSocketSendBuffer));
        if (!m_server->admit(socket)) {
            socket->abort();
            delete socket;
            return;
        }
        // Connected before the HTTP server's own handler, so it runs first.
        connect(socket, &QTcpSocket::readyRead, m_server,
                [socket, server = m_server] { meter(socket, server->m_http.get(), server->now()); });
        addPendingConnection(socket);
    }

private:
    static void meter(MeteredSocket *socket, QAbstractHttpServer *http, qint64 now)
    {
        if (socket->refused) {
            socket->readAll();
            return;
        }
        const qint64 arrived = socket->bytesAvailable();
        if (socket->requestBytes == 0 && arrived > 0)
            socket->requestStart = now;
        // What the HTTP server has not yet read of this request.
        socket->requestBytes += arrived;
        if (socket->requestBytes <= web::kMaxRequestBytes) {
            // Paused: what came is kept from the HTTP server (read inside a
            // transaction, given back when the answers are taken).
            if (socket->paused) {
                if (!socket->isTransactionStarted())
                    socket->startTransaction();
                socket->read(arrived);
            }
            return;
        }
        socket->refused = true;
        QObject::disconnect(socket, &QTcpSocket::readyRead, http, nullptr);
        if (socket->isTransactionStarted())
            socket->rollbackTransaction();
        socket->readAll();
        const QByteArray body = web::errorJson(web::tooLarge());
        QByteArray head = "HTTP/1.1 413 Request Entity Too Large\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
        for (const Header &header : kGuardHeaders)
            head += QByteArray(header.name) + ": " + header.value + "\r\n";
        socket->write(head + "\r\n" + body);
        socket->disconnectFromHost();
    }

    WebRemoteServer *m_server;
};

WebRemoteServer::WebRemoteServer(SettingsStore *store, Installation *installation, SnmpModel *snmp,
                                 RouteRequests *routes, QString sessionsFile, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_installation(installation)
    , m_routes(routes)
    , m_sessionsFile(std::move(sessionsFile))
    , m_state(std::make_unique<WebState>(store, snmp, routes))
    , m_http(std::make_unique<WebHttp>(this))
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { previousFilter = QLoggingCategory::installFilter(keepHttpServerQuiet); });

    for (QDirIterator it(kAssetRoot.toString(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        m_assets.insert(file.mid(kAssetRoot.size()), file);
    }
    if (m_assets.contains(QStringLiteral("/index.html")))
        m_assets.insert(QStringLiteral("/"), m_assets.value(QStringLiteral("/index.html")));

    connect(m_state.get(), &WebState::message, this, &WebRemoteServer::broadcast);
    connect(m_http.get(), &QAbstractHttpServer::newWebSocketConnection, this, &WebRemoteServer::acceptSockets);
    m_clock.start();
    connect(&m_sweep, &QTimer::timeout, this, &WebRemoteServer::sweep);
    setBoundsForTesting(m_bounds);
}

WebRemoteServer::~WebRemoteServer()
{
    if (m_sessions)
        m_sessions->setOnEnded({});
    // The connections outlive this object's members by a moment.
    for (const QPointer<MeteredSocket> &connection : std::as_const(m_connections)) {
        if (connection)
            connection->disconnect(this);
    }
    for (QWebSocket *socket : std::as_const(m_sockets)) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool WebRemoteServer::start(QString *error)
{
    const quint16 port = m_installation->webPort();
    if (port == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(m_installation->webBind())) {
        *error = QStringLiteral("web remote not started: the web address \"%1\" is not an IP address "
                                "(lumeno-avmesh-setup set web-bind ADDRESS)")
                     .arg(m_installation->webBind());
        return false;
    }
    return listen(address, port, error);
}

bool WebRemoteServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    m_trusted = !m_installation->hasWebPin();
    if (m_trusted && !address.isLoopback()) {
        *error = QStringLiteral("web remote not started: it would listen on %1, reachable from other machines, "
                                "and no web PIN is set, so anyone there could route displays. Set a PIN "
                                "(lumeno-avmesh-setup set web-pin) or listen on loopback only "
                                "(lumeno-avmesh-setup set web-bind 127.0.0.1)")
                     .arg(address.toString());
        return false;
    }
    auto *listener = new WebListener(this);
    if (!listener->listen(address, port)) {
        *error = QStringLiteral("web remote not started: cannot listen on %1 port %2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(listener->errorString());
        delete listener;
        return false;
    }
    m_http->bind(listener);
    m_port = listener->serverPort();
    m_address = address;
    m_sessions = std::make_unique<WebSessions>(m_sessionsFile, m_installation->webPinFingerprint());
    m_sessions->setOnEnded([this] { closeEndedSessionsSockets(); });
    m_names = m_installation->webNames();
    m_sweep.start();
    // Catalog and counts are read from the store's memory when asked for.
    m_store->obtain();
    return true;
}

bool WebRemoteServer::isListening() const
{
    const QList<QTcpServer *> servers = m_http->servers();
    return !servers.isEmpty() && servers.first()->isListening();
}

bool WebRemoteServer::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder, QTcpSocket *socket)
{
    if (!hostIsOurs(request.value("Host"), m_names)) {
        m_refusals.note(
            QStringLiteral("requests refused (for a host name not ours)"),
            QStringLiteral("%1: request refused: host \"%2\" is not this server's")
                .arg(addressText(request.remoteAddress()), QString::fromLatin1(request.value("Host").left(200))));
        refuse(responder, Status::MisdirectedRequest,
               QStringLiteral("this server does not answer to that name; use its address"));
        return false;
    }
    // Qt hands a WebSocket handshake here too before it upgrades the
    // connection: the socket is answered by acceptSocket(), not here.
    if (asksForSocket(request)) {
        if (connectionUpgrades(request))
            return true;
        refuse(responder, Status::BadRequest, QStringLiteral("a socket is asked for with Connection: Upgrade"));
        return false;
    }
    dispatch(request, std::move(responder), socket);
    return true;
}

void WebRemoteServer::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder, QTcpSocket *socket)
{
    using Method = QHttpServerRequest::Method;
    const QString path = request.url().path();
    const Method method = request.method();

    if (m_assets.contains(path)) {
        if (method != Method::Get)
            return refuse(responder, Status::MethodNotAllowed, QStringLiteral("only GET is served here"));
        return serveAsset(path, responder);
    }
    const bool json = request.value("Content-Type").startsWith("application/json");
    if (path == u"/api/login"_s) {
        if (method != Method::Post)
            return refuse(responder, Status::MethodNotAllowed, QStringLiteral("send the PIN with POST"));
        if (!json)
            return refuse(responder, Status::UnsupportedMediaType, QStringLiteral("send JSON"));
        login(request.remoteAddress(), request.body(), std::make_shared<QHttpServerResponder>(std::move(responder)),
              socket);
        return;
    }
    const QByteArray key = web::cookieValue(request.value("Cookie"), web::kSessionCookie);
    if (path == u"/api/session"_s && method == Method::Get)
        return answerSession(responder, key, hostIsThisMachine(request.value("Host")));
    if (!m_sessions->use(key))
        return refuse(responder, Status::Unauthorized, QStringLiteral("PIN needed"));

    const bool token = WebSessions::sameSecret(request.value(kTokenHeader), WebSessions::csrfFor(key));
    if (path == u"/api/state"_s) {
        if (method != Method::Get)
            return refuse(responder, Status::MethodNotAllowed, QStringLiteral("only GET is served here"));
        return reply(responder, Status::Ok, m_state->hello());
    }
    if (path == u"/api/route"_s || path == u"/api/scene"_s || path == u"/api/logout"_s) {
        if (method != Method::Post)
            return refuse(responder, Status::MethodNotAllowed, QStringLiteral("send it with POST"));
        if (!token)
            return refuse(responder, Status::Forbidden,
                          QStringLiteral("the request lacks this session's token; reload the page"));
        if (path == u"/api/logout"_s)
            return logout(responder, key);
        if (!json)
            return refuse(responder, Status::UnsupportedMediaType, QStringLiteral("send JSON"));
        if (path == u"/api/scene"_s)
            return recallScene(request, responder);
        return route(request, responder);
    }
    refuse(responder, Status::NotFound, QStringLiteral("nothing here"));
}

void WebRemoteServer::serveAsset(const QString &path, QHttpServerResponder &responder)
{
    QFile file(m_assets.value(path));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(responder, Status::InternalServerError, QStringLiteral("the page cannot be read"));
    QHttpServerResponse response(mimeTypeOf(file.fileName()), file.readAll(), Status::Ok);
    // A new controller version brings new files: always ask again.
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    send(response, responder);
}

void WebRemoteServer::answerSession(QHttpServerResponder &responder, const QByteArray &key, bool fromThisMachine)
{
    QByteArray live = m_sessions->use(key) ? key : QByteArray();
    if (live.isEmpty() && m_trusted && fromThisMachine)
        live = m_sessions->open().key; // no PIN (loopback only): every device on this machine may
    if (live.isEmpty())
        return refuse(responder, Status::Unauthorized, QStringLiteral("PIN needed"));
    // The cookie is renewed with every visit of the page.
    reply(responder, Status::Ok, json(Json{{"csrf", WebSessions::csrfFor(live).toStdString()}}),
          {{QByteArrayLiteral("Set-Cookie"), sessionCookie(live)}});
}

QCoro::Task<> WebRemoteServer::login(QHostAddress peer, QByteArray body,
                                     std::shared_ptr<QHttpServerResponder> responder, QPointer<QTcpSocket> socket)
{
    const web::Read<QString> pin = web::readPin(body);
    body.fill('\0');
    if (!pin.value) {
        refuse(*responder, Status::BadRequest, pin.error);
        co_return;
    }
    if (m_trusted) {
        // Sessions without a PIN come from the session check alone.
        refuse(*responder, Status::Forbidden, QStringLiteral("no PIN is set: open the page on this machine"));
        co_return;
    }
    const QString host = AttemptThrottle::peerKey(peer);
    const auto tooMany = [&responder](const QString &text, qint64 seconds) {
        reply(*responder, Status::TooManyRequests, json(Json{{"error", text.toStdString()}, {"wait", seconds}}),
              {{QByteArrayLiteral("Retry-After"), QByteArray::number(seconds)}});
    };
    // An address that opened its share of sessions of late opens no more,
    // right PIN or not (so this says nothing about the PIN).
    if (const auto wait = m_loginThrottle.waitBefore(host); wait.count() > 0) {
        m_refusals.note(QStringLiteral("sign-ins refused (too many sessions opened from one address)"),
                        QStringLiteral("%1: sign-in refused unchecked: too many sessions opened").arg(host));
        const qint64 seconds = AttemptThrottle::waitSeconds(wait);
        tooMany(QStringLiteral("Too many sign-ins from this device. Wait %1 s, then try again.").arg(seconds), seconds);
        co_return;
    }
    // Refused before any hash is computed: however many connections it
    // opens, one device gets 5 tries a minute.
    if (const auto wait = m_pinThrottle.tryAttempt(host); wait.count() > 0) {
        m_refusals.note(QStringLiteral("PIN tries refused unchecked (too many from one address)"),
                        QStringLiteral("%1: PIN refused unchecked: too many tries").arg(host));
        const qint64 seconds = AttemptThrottle::waitSeconds(wait);
        tooMany(QStringLiteral("Too many wrong PINs from this device. Wait %1 s, then try again.").arg(seconds),
                seconds);
        co_return;
    }
    // Anything but 4 to 12 digits cannot be the PIN: no hash is spent on it.
    // The rest wait their turn in the PIN checks' queue, where a device
    // that has not guessed wrong goes ahead of a flood (check_queue.h).
    bool accepted = false;
    if (Installation::isValidWebPin(*pin.value)) {
        const QPointer<WebRemoteServer> self(this);
        // Made before the co_await, not inside it: GCC 12 destroys a lambda's
        // captures made within a co_await expression twice.
        const Installation *installation = m_installation;
        const QString entered = *pin.value;
        const QFuture<CheckQueue::Answer> checked
            = m_pinChecks.check(host, [installation, entered] { return installation->webPinCheck(entered); });
        const CheckQueue::Answer answer = co_await checked;
        if (!self)
            co_return;
        using Verdict = CheckQueue::Answer::Verdict;
        if (answer.verdict == Verdict::Busy || answer.verdict == Verdict::Throttled) {
            m_pinThrottle.succeeded(host); // not checked: the try does not count
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                co_return;
            if (answer.verdict == Verdict::Busy) {
                m_refusals.note(QStringLiteral("PIN tries refused unchecked (too many checks waiting)"),
                                QStringLiteral("%1: PIN refused unchecked: too many checks waiting").arg(host));
                tooMany(QStringLiteral("Too many PIN checks are waiting; try again in a moment."), 1);
            } else {
                m_refusals.note(QStringLiteral("PIN tries refused unchecked (too many wrong PINs of late)"),
                                QStringLiteral("%1: PIN refused unchecked: too many wrong PINs of late").arg(host));
                const qint64 seconds = AttemptThrottle::waitSeconds(answer.wait);
                tooMany(QStringLiteral("Too many wrong PINs of late. Wait %1 s, then try again.").arg(seconds),
                        seconds);
            }
            co_return;
        }
        accepted = answer.verdict == Verdict::Right;
    }
    if (accepted) {
        m_pinThrottle.succeeded(host);
        (void)m_loginThrottle.tryAttempt(host);
    } else
        diag::err(lcWeb(), QStringLiteral("web remote: wrong PIN from %1").arg(addressText(peer)));
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        co_return;
    if (!accepted) {
        refuse(*responder, Status::Unauthorized, QStringLiteral("Wrong PIN"));
        co_return;
    }
    const WebSessions::Opened opened = m_sessions->open(host);
    reply(*responder, Status::Ok, json(Json{{"csrf", opened.csrf.toStdString()}}),
          {{QByteArrayLiteral("Set-Cookie"), sessionCookie(opened.key)}});
}

void WebRemoteServer::route(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const web::Read<web::RouteAsk> read = web::readRoute(request.body());
    if (!read.value)
        return refuse(responder, Status::BadRequest, read.error);
    const web::RouteAsk &ask = *read.value;
    if (!m_routes)
        return refuse(responder, Status::ServiceUnavailable, QStringLiteral("routing is not available"));
    Order order;
    order.origin = QStringLiteral("web ") + addressText(request.remoteAddress());
    order.source = OrderRef::of(ask.source);
    switch (ask.target) {
    case web::RouteAsk::Target::Display:
        order.target = Order::Target::Display;
        order.what = OrderRef::of(ask.number);
        break;
    case web::RouteAsk::Target::Zone:
        order.target = Order::Target::Zone;
        order.what = OrderRef::of(ask.number);
        break;
    case web::RouteAsk::Target::AllDisplays:
        order.target = Order::Target::AllDisplays;
        break;
    }
    answerOrder(responder, m_routes->place(order));
}

void WebRemoteServer::recallScene(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const web::Read<int> read = web::readScene(request.body());
    if (!read.value)
        return refuse(responder, Status::BadRequest, read.error);
    if (!m_routes)
        return refuse(responder, Status::ServiceUnavailable, QStringLiteral("routing is not available"));
    Order order;
    order.target = Order::Target::Scene;
    order.what = OrderRef::of(*read.value);
    order.origin = QStringLiteral("web ") + addressText(request.remoteAddress());
    answerOrder(responder, m_routes->place(order), true);
}

void WebRemoteServer::answerOrder(QHttpServerResponder &responder, const OrderOutcome &outcome, bool scene)
{
    Json body = Json::object();
    if (outcome.queued())
        body["route"] = *outcome.number;
    else
        body["error"] = outcome.why.toStdString();
    // A scene always says what it left out; a zone when it left out any.
    if (scene || !outcome.skipped.isEmpty()) {
        body["skipped"] = Json(std::vector<int>(outcome.skipped.cbegin(), outcome.skipped.cend()));
        Json why = Json::array();
        for (const QString &text : outcome.skippedWhy)
            why.push_back(text.toStdString());
        body["skippedWhy"] = std::move(why);
    }
    Status status = Status::Ok;
    switch (outcome.refusal) {
    case OrderOutcome::Refusal::None:
        break;
    case OrderOutcome::Refusal::NotFound:
        status = Status::NotFound;
        break;
    case OrderOutcome::Refusal::Unreadable:
    case OrderOutcome::Refusal::Busy:
        status = Status::ServiceUnavailable;
        break;
    case OrderOutcome::Refusal::NotRoutable:
        status = Status::Conflict;
        break;
    }
    reply(responder, status, json(body));
}

void WebRemoteServer::logout(QHttpServerResponder &responder, const QByteArray &key)
{
    m_sessions->end(key);
    const QList<QWebSocket *> sockets = m_socketSessions.keys(key);
    for (QWebSocket *socket : sockets)
        closeSocket(socket, kCloseNoSession, QStringLiteral("signed out"));
    reply(responder, Status::Ok, json(Json::object()), {{QByteArrayLiteral("Set-Cookie"), sessionCookie({})}});
}

void WebRemoteServer::acceptSockets()
{
    while (m_http->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_http->nextPendingWebSocketConnection();
        if (socket)
            acceptSocket(socket.release());
    }
}

void WebRemoteServer::acceptSocket(QWebSocket *socket)
{
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(web::kMaxRequestBytes);
    socket->setMaxAllowedIncomingMessageSize(web::kMaxRequestBytes);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        m_sockets.removeOne(socket);
        m_socketSessions.remove(socket);
        m_socketMoved.remove(socket);
        m_socketPace.remove(socket);
        socket->deleteLater();
    });
    const QNetworkRequest handshake = socket->request();
    const QString peer = addressText(socket->peerAddress());
    if (handshake.url().path() != kEventsPath)
        return closeSocket(socket, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("nothing here"));
    if (!sameOrigin(socket->origin(), handshake.rawHeader("Host"))) {
        m_refusals.note(QStringLiteral("sockets refused (from another site's page)"),
                        QStringLiteral("%1: socket refused: origin \"%2\" is not this server's")
                            .arg(peer, socket->origin().left(200)));
        return closeSocket(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                           QStringLiteral("only this server's page may connect"));
    }
    const QByteArray key = web::cookieValue(handshake.rawHeader("Cookie"), web::kSessionCookie);
    if (!m_sessions->use(key))
        return closeSocket(socket, kCloseNoSession, QStringLiteral("PIN needed"));
    if (std::count(m_socketSessions.cbegin(), m_socketSessions.cend(), key) >= kMaxSocketsPerSession) {
        m_refusals.note(
            QStringLiteral("sockets refused (already %1 for one session)").arg(kMaxSocketsPerSession),
            QStringLiteral("%1: socket refused: already %2 for its session").arg(peer).arg(kMaxSocketsPerSession));
        return closeSocket(
            socket, kCloseTryLater,
            QStringLiteral("this device has %1 pages open already; close one").arg(kMaxSocketsPerSession));
    }
    if (m_sockets.size() >= kMaxSockets) {
        m_refusals.note(QStringLiteral("sockets refused (already %1 open)").arg(kMaxSockets),
                        QStringLiteral("%1: socket refused: already %2 open").arg(peer).arg(kMaxSockets));
        return closeSocket(socket, kCloseTryLater, QStringLiteral("too many pages are open; try again later"));
    }
    // Made before the socket joins the others: the changes it sends on its
    // way out are already in it.
    const QString hello = QString::fromUtf8(m_state->hello());
    m_sockets.append(socket);
    m_socketSessions.insert(socket, key);
    m_socketMoved.insert(socket, now());
    connect(socket, &QWebSocket::bytesWritten, this, [this, socket] { m_socketMoved[socket] = now(); });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        // The page pings twice a minute: a flood of messages is no page, and
        // is not answered one by one.
        Pace &pace = m_socketPace[socket];
        if (now() - pace.since >= kMessageWindowMs)
            pace = Pace{now(), 0};
        if (++pace.count > kMaxMessagesPerWindow)
            return closeSocket(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                               QStringLiteral("too many messages; reload the page"));
        // The page never sends an empty message: whatever does is no page.
        if (text.isEmpty())
            return closeSocket(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                               QStringLiteral("empty messages are not read here"));
        const web::Read<web::SocketMessage> message = web::readSocketMessage(text.toUtf8());
        if (!message.value) {
            sendTo(socket, QString::fromUtf8(json(Json{{"type", "error"}, {"error", message.error.toStdString()}})),
                   kMaxReplyBacklog);
            return;
        }
        // A page's pings keep its session alive while it is open.
        if (!m_sessions->use(m_socketSessions.value(socket)))
            return closeSocket(socket, kCloseNoSession, QStringLiteral("PIN needed"));
        sendTo(socket, QStringLiteral(R"({"type":"pong"})"), kMaxReplyBacklog);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &) {
        closeSocket(socket, QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                    QStringLiteral("binary messages are not read here"));
    });
    sendTo(socket, hello, kMaxReplyBacklog);
}

void WebRemoteServer::closeSocket(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    m_sockets.removeOne(socket);
    m_socketSessions.remove(socket);
    socket->close(code, reason);
    QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
}

void WebRemoteServer::broadcast(const QByteArray &message)
{
    const QString text = QString::fromUtf8(message);
    const QList<QWebSocket *> sockets = m_sockets;
    for (QWebSocket *socket : sockets)
        sendTo(socket, text, kMaxSocketBacklog);
}

bool WebRemoteServer::sendTo(QWebSocket *socket, const QString &text, qint64 backlog)
{
    if (socket->bytesToWrite() > backlog) {
        dropSocket(socket, QStringLiteral("it does not take its messages"));
        return false;
    }
    socket->sendTextMessage(text);
    return true;
}

void WebRemoteServer::dropSocket(QWebSocket *socket, const QString &why)
{
    diag::err(lcWeb(), QStringLiteral("web remote: %1 closed: %2").arg(addressText(socket->peerAddress()), why));
    m_sockets.removeOne(socket);
    m_socketSessions.remove(socket);
    socket->abort();
}

void WebRemoteServer::closeEndedSessionsSockets()
{
    const QList<QWebSocket *> sockets = m_socketSessions.keys();
    for (QWebSocket *socket : sockets) {
        if (!m_sessions->isLive(m_socketSessions.value(socket)))
            closeSocket(socket, kCloseNoSession, QStringLiteral("the session has ended; PIN needed"));
    }
}

void WebRemoteServer::setConnectionLimits(int total, int perAddress)
{
    m_maxConnections = std::max(1, total);
    m_maxPerAddress = std::clamp(perAddress, 1, m_maxConnections);
}

int WebRemoteServer::connectionCount()
{
    m_connections.removeAll(nullptr);
    return int(m_connections.size());
}

int WebRemoteServer::pausedConnectionCount()
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const QPointer<MeteredSocket> &c) { return c && c->paused; }));
}

void WebRemoteServer::setBoundsForTesting(const Bounds &bounds)
{
    m_bounds = bounds;
    // Often enough that no deadline is overrun by more than a quarter.
    const auto shortest = std::min({bounds.headerDeadline, bounds.idleDeadline, bounds.stallDeadline});
    m_sweep.setInterval(std::clamp<qint64>(shortest.count() / 4, 10, 1000));
}

bool WebRemoteServer::admit(MeteredSocket *socket)
{
    m_connections.removeAll(nullptr);
    const QString key = AttemptThrottle::peerKey(socket->peerAddress());
    socket->addressKey = key;
    socket->since = socket->lastMoved = now();
    QHash<QString, int> counts;
    for (const QPointer<MeteredSocket> &c : std::as_const(m_connections))
        ++counts[c->addressKey];
    // The oldest idle connection of an address; with anyIfNone, its oldest
    // at all when none is idle.
    const auto oldestOf = [this](const QString &address, bool anyIfNone) -> MeteredSocket * {
        MeteredSocket *oldest = nullptr;
        for (const QPointer<MeteredSocket> &c : std::as_const(m_connections)) {
            if (c->addressKey != address)
                continue;
            if (c->idle())
                return c;
            if (!oldest && anyIfNone)
                oldest = c;
        }
        return oldest;
    };
    const auto makeRoom = [this](MeteredSocket *victim, const QString &why) {
        m_refusals.note(QStringLiteral("connections closed to make room (%1)").arg(why),
                        QStringLiteral("%1: connection closed to make room: %2").arg(victim->addressKey, why));
        m_connections.removeOne(victim);
        victim->abort();
    };
    if (counts.value(key) >= m_maxPerAddress) {
        MeteredSocket *victim = oldestOf(key, false);
        if (!victim) {
            m_refusals.note(
                QStringLiteral("connections refused (too many from one address)"),
                QStringLiteral("%1: connection refused: already %2 open and busy").arg(key).arg(m_maxPerAddress));
            return false;
        }
        makeRoom(victim, QStringLiteral("too many from one address"));
        --counts[key];
    }
    if (m_connections.size() >= m_maxConnections) {
        // The fullest address gives way, so that a new one gets in.
        QString fullest = key;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(fullest))
                fullest = it.key();
        }
        if (MeteredSocket *victim = oldestOf(fullest, true))
            makeRoom(victim, QStringLiteral("too many connections"));
        else
            return false;
    }
    m_connections.append(socket);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { m_connections.removeOne(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        socket->lastMoved = now();
        // The answers are taken: the requests waiting behind them are read.
        if (socket->paused && socket->bytesToWrite() <= m_bounds.pauseAt / 2) {
            socket->paused = false;
            socket->requestBytes = 0;
            if (socket->isTransactionStarted())
                socket->rollbackTransaction();
            if (socket->bytesAvailable() > 0)
                QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
        }
    });
    return true;
}

void WebRemoteServer::answered(MeteredSocket *socket)
{
    socket->served = true;
    socket->since = now();
    const qint64 unsent = socket->bytesToWrite();
    if (unsent > m_bounds.maxUnsent) {
        m_refusals.note(
            QStringLiteral("connections closed (their answers were not taken)"),
            QStringLiteral("%1: connection closed: %2 bytes of answers not taken").arg(socket->addressKey).arg(unsent));
        m_connections.removeOne(socket);
        socket->abort();
        return;
    }
    if (unsent > m_bounds.pauseAt)
        socket->paused = true;
}

void WebRemoteServer::sweep()
{
    const qint64 t = now();
    const QList<QPointer<MeteredSocket>> connections = m_connections;
    for (const QPointer<MeteredSocket> &c : connections) {
        if (!c)
            continue;
        QString why;
        if (c->bytesToWrite() == 0)
            c->lastMoved = t;
        else if (t - c->lastMoved >= m_bounds.stallDeadline.count())
            why = QStringLiteral("its answers are not taken");
        if (why.isEmpty() && c->requestBytes > 0 && !c->paused
            && t - c->requestStart >= m_bounds.headerDeadline.count())
            why = QStringLiteral("its request did not arrive whole in time");
        if (why.isEmpty() && c->idle()) {
            const auto limit = c->served ? m_bounds.idleDeadline : m_bounds.headerDeadline;
            if (t - c->since >= limit.count())
                why = c->served ? QStringLiteral("idle") : QStringLiteral("no request came in time");
        }
        if (why.isEmpty())
            continue;
        m_refusals.note(QStringLiteral("connections closed (%1)").arg(why),
                        QStringLiteral("%1: connection closed: %2").arg(c->addressKey, why));
        m_connections.removeOne(c);
        c->abort();
    }
    // Sockets whose messages have stopped moving hold their backlog for nothing.
    const QList<QWebSocket *> sockets = m_sockets;
    for (QWebSocket *socket : sockets) {
        if (socket->bytesToWrite() == 0)
            m_socketMoved[socket] = t;
        else if (t - m_socketMoved.value(socket, t) >= m_bounds.stallDeadline.count())
            dropSocket(socket, QStringLiteral("it does not take its messages"));
    }
    if (m_sessions)
        (void)m_sessions->count(); // ends expired sessions, and so their sockets
}
