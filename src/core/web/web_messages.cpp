// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "web/web_messages.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

namespace web {

namespace {

using Json = nlohmann::json;

// The upper bound for every number read here: nine digits, below the int maximum of 2147483647, so
// the int cast in number() cannot overflow.
constexpr qint64 kMaxNumber = 999999999;

// The body as a JSON object, or the reason it is not one.
std::optional<Json> object(QByteArrayView bytes, QString *error)
{
    // The size is checked before parsing, so an oversized body never reaches the parser and gets
    // the same text as every other size refusal.
    if (bytes.size() > kMaxRequestBytes) {
        *error = tooLarge();
        return std::nullopt;
    }
    // With no callback and exceptions off, malformed JSON comes back as a discarded value instead
    // of throwing; valid JSON that is an array, string or number is refused too.
    Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        *error = QStringLiteral("the request is not a JSON object");
        return std::nullopt;
    }
    return json;
}

// Members other than the known ones are refused: a misspelt "dislay" must
// not route every display of a zone nobody meant.
bool onlyMembers(const Json &json, std::initializer_list<const char *> known, QString *error)
{
    // The first key not in the known list names the error; an empty object passes.
    for (auto it = json.begin(); it != json.end(); ++it) {
        bool found = false;
        for (const char *name : known)
            found = found || it.key() == name;
        if (!found) {
            *error = QStringLiteral("unknown member \"%1\"").arg(QString::fromStdString(it.key()));
            return false;
        }
    }
    return true;
}

std::optional<int> number(const Json &json, const char *name, QString *error)
{
    const auto it = json.find(name);
    if (it == json.end()) {
        *error = QStringLiteral("\"%1\" is missing").arg(QString::fromLatin1(name));
        return std::nullopt;
    }
    // The type is checked first, so get<qint64> runs only on integers; 3.0 (a float), "3" and true
    // are refused, as are 0 and 1000000000.
    if (!it->is_number_integer() || it->get<qint64>() < 1 || it->get<qint64>() > kMaxNumber) {
        *error = QStringLiteral("\"%1\" must be a whole number from 1 to %2")
                     .arg(QString::fromLatin1(name))
                     .arg(kMaxNumber);
        return std::nullopt;
    }
    return int(it->get<qint64>());
}

} // namespace

Read<QString> readPin(QByteArrayView body)
{
    Read<QString> read;
    const auto json = object(body, &read.error);
    // Unknown members are checked before the pin lookup, so {"pin": "1", "x": 1} reports "x"
    // rather than anything about the pin.
    if (!json || !onlyMembers(*json, {"pin"}, &read.error))
        return read;
    const auto it = json->find("pin");
    // A missing pin and a non-text pin give the same message; an empty string is accepted here.
    if (it == json->end() || !it->is_string()) {
        read.error = QStringLiteral("\"pin\" must be text");
        return read;
    }
    read.value = QString::fromStdString(it->get<std::string>());
    return read;
}

Read<RouteAsk> readRoute(QByteArrayView body)
{
    Read<RouteAsk> read;
    const auto json = object(body, &read.error);
    if (!json || !onlyMembers(*json, {"source", "display", "zone", "all"}, &read.error))
        return read;
    // Counts the target members present: {"source": 2} gives 0 and {"display": 3, "zone": 1} gives
    // 2, and both are refused with the same text.
    const int targets = int(json->contains("display")) + int(json->contains("zone")) + int(json->contains("all"));
    if (targets != 1) {
        read.error = QStringLiteral("give one of \"display\", \"zone\" or \"all\"");
        return read;
    }
    RouteAsk ask;
    if (json->contains("all")) {
        // Only the JSON value true passes; {"all": false} is refused here.
        if ((*json)["all"] != true) {
            read.error = QStringLiteral("\"all\" must be true");
            return read;
        }
        ask.target = RouteAsk::Target::AllDisplays;
    } else {
        const bool display = json->contains("display");
        // The target is read before the source, so a body wrong in both reports the target's
        // error.
        const auto target = number(*json, display ? "display" : "zone", &read.error);
        if (!target)
            return read;
        ask.target = display ? RouteAsk::Target::Display : RouteAsk::Target::Zone;
        ask.number = *target;
    }
    const auto source = number(*json, "source", &read.error);
    if (!source)
        return read;
    ask.source = *source;
    // The value is set only after every check has passed.
    read.value = ask;
    return read;
}

Read<int> readScene(QByteArrayView body)
{
    Read<int> read;
    const auto json = object(body, &read.error);
    if (!json || !onlyMembers(*json, {"scene"}, &read.error))
        return read;
    // On failure number() returns nothing and has already written the error.
    read.value = number(*json, "scene", &read.error);
    return read;
}

Read<SocketMessage> readSocketMessage(QByteArrayView message)
{
    Read<SocketMessage> read;
    const auto json = object(message, &read.error);
    if (!json || !onlyMembers(*json, {"type"}, &read.error))
        return read;
    const auto it = json->find("type");
    // A non-string type such as 1 also fails this comparison and gets the same message.
    if (it == json->end() || *it != "ping") {
        read.error = QStringLiteral("unknown message: only {\"type\": \"ping\"} is read here");
        return read;
    }
    read.value = SocketMessage::Ping;
    return read;
}

QByteArray cookieValue(QByteArrayView cookieHeader, QByteArrayView name)
{
    // Pairs separated by ";", each "name=value", blanks around them allowed.
    for (QByteArrayView rest = cookieHeader; !rest.isEmpty();) {
        // Trace for "a=1; lumeno_session=\"xyz\"": "a=1" does not match the name, then the trimmed
        // second pair does and its quotes are stripped, giving xyz. The first matching pair wins,
        // and pairs without "=" are skipped.
        const qsizetype end = rest.indexOf(';');
        QByteArrayView pair = (end < 0 ? rest : rest.first(end)).trimmed();
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0 || pair.first(equals).trimmed() != name)
            continue;
        QByteArrayView value = pair.sliced(equals + 1).trimmed();
        // The size of at least 2 keeps a lone quote character from being sliced to a negative
        // length.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        return value.toByteArray();
    }
    // The result is empty whether the cookie is absent or present with an empty value.
    return {};
}

QString tooLarge()
{
    // With kMaxRequestBytes at 16 * 1024, this reads "the request is larger than 16384 bytes".
    return QStringLiteral("the request is larger than %1 bytes").arg(kMaxRequestBytes);
}

QByteArray errorJson(const QString &text)
{
    // An indent of -1 dumps a single compact line, and the replace handler swaps invalid UTF-8 for
    // U+FFFD instead of throwing.
    return QByteArray::fromStdString(
        Json{{"error", text.toStdString()}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace web
