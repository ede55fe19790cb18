// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The records of the site catalog and their stored JSON form.

#include <QList>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct ZoneInfo
{
    Q_GADGET
    Q_PROPERTY(int zoneID MEMBER zoneID)
    Q_PROPERTY(QString zoneName MEMBER zoneName)
public:
    int zoneID = 0;
    QString zoneName;

    // {"zoneID":…,"zoneName":…}
    nlohmann::ordered_json toJson() const;
    // Every member present with its type; integers must be JSON integers.
    static std::optional<ZoneInfo> fromJson(const nlohmann::ordered_json &json);
    bool operator==(const ZoneInfo &) const = default;
};

struct DisplayInfo
{
    Q_GADGET
    Q_PROPERTY(int zoneID MEMBER zoneID)
    Q_PROPERTY(QString zoneName MEMBER zoneName)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(int rxID MEMBER rxID)
public:
    int zoneID = 0;
    QString zoneName;
    QString displayName;
    int rxID = 0;

    // {"zoneID":…,"rxID":…,"zoneName":…,"displayName":…}
    nlohmann::ordered_json toJson() const;
    static std::optional<DisplayInfo> fromJson(const nlohmann::ordered_json &json);
    bool operator==(const DisplayInfo &) const = default;
};

struct SourceInfo
{
    Q_GADGET
    Q_PROPERTY(int sourceID MEMBER sourceID)
    Q_PROPERTY(QString sourceName MEMBER sourceName)
public:
    int sourceID = 0;
    QString sourceName;

    // {"sourceID":…,"sourceName":…}
    nlohmann::ordered_json toJson() const;
    static std::optional<SourceInfo> fromJson(const nlohmann::ordered_json &json);
    bool operator==(const SourceInfo &) const = default;
};

// A stored list, all or nothing: one bad element, or more records than the
// list may hold, and nothing of it is used.
template<typename Record>
std::optional<QList<Record>> decodeRecordList(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const auto json = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return std::nullopt;
    if constexpr (requires { Record::kMaxStored; }) {
        if (json.size() > std::size_t(Record::kMaxStored))
            return std::nullopt;
    }
    QList<Record> list;
    list.reserve(qsizetype(json.size()));
    for (const auto &element : json) {
        auto record = Record::fromJson(element);
        if (!record)
            return std::nullopt;
        list.append(std::move(*record));
    }
    return list;
}

namespace catalog {

// Why a list cannot be stored as the editors hold it: "zone 2 has no name"
// (empty or only blanks) for the first such record; "" when none.
QString missingName(const QList<ZoneInfo> &zones);
QString missingName(const QList<DisplayInfo> &displays);
QString missingName(const QList<SourceInfo> &sources);

// The displays of one zone and their rxIDs, in catalog order.
QList<DisplayInfo> displaysOfZone(const QList<DisplayInfo> &displays, int zoneID);
QList<int> zoneRxIDs(const QList<DisplayInfo> &displays, int zoneID);

} // namespace catalog
