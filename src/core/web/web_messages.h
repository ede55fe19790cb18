// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the web remote reads from its clients itself, without sockets: the
// JSON bodies of the PIN check and of a route, the messages a page sends on
// its WebSocket, and the session cookie among a request's cookies. HTTP and
// WebSocket framing are Qt's; nothing here trusts its input: any bytes give
// a value or an error text for people.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace web {

// Requests (request line, headers and body) and socket messages are
// refused beyond this size.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// The name of the session cookie.
inline constexpr char kSessionCookie[] = "lumeno_session";

struct RouteAsk
{
    enum class Target { Display, Zone, AllDisplays };
    Target target = Target::Display;
    int number = 0; // rxID of a display, zoneID of a zone; 0 for all displays
    int source = 0; // sourceID

    bool operator==(const RouteAsk &) const = default;
};

template<typename T>
struct Read
{
    std::optional<T> value;
    QString error; // when there is no value
};

// {"pin": "1234"}: the text as sent (whether it is a PIN at all is the
// caller's question).
Read<QString> readPin(QByteArrayView body);

// {"source": 2, "display": 3}, {"source": 2, "zone": 1} or
// {"source": 2, "all": true}. Numbers are whole, 1 to 999999999; members
// other than these are refused.
Read<RouteAsk> readRoute(QByteArrayView body);

// {"scene": 3}: the sceneID of a scene to recall, 1 to 999999999.
Read<int> readScene(QByteArrayView body);

// A page's message on its socket: {"type": "ping"} is the only one.
enum class SocketMessage { Ping };
Read<SocketMessage> readSocketMessage(QByteArrayView message);

// The value of the cookie `name` in a Cookie header ("a=1; b=2"), or empty.
QByteArray cookieValue(QByteArrayView cookieHeader, QByteArrayView name);

// {"error": text}, for refusals.
QByteArray errorJson(const QString &text);

// Why a request over kMaxRequestBytes is refused, wherever it is caught.
QString tooLarge();

} // namespace web
