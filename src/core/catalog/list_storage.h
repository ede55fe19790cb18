// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the catalog lists share in their stored form and their row changes:
// the helpers of the list models' .cpp files, not for use outside the area.

#include "catalog/catalog_models.h"
#include "store/settings_store.h"

#include <QPointer>

#include <algorithm>
#include <optional>
#include <tuple>

namespace catalog_storage {

using Json = nlohmann::ordered_json;

// The three lists share their stored form and most of their rules; these
// helpers hold the common part, the models only say which list and which key.

// One JSON array, no whitespace, UTF-8.
template<typename Record>
QString encodeList(const QList<Record> &list)
{
    Json array = Json::array();
    for (const Record &record : list)
        array.push_back(record.toJson());
    // QString always yields valid UTF-8, so "replace" never fires; it only
    // keeps a save from throwing.
    const std::string text = array.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Whether the list would be read back whole: one that would not (a blank
// name typed into a card) is never written, since the next load would
// refuse all of it.
template<typename Record>
bool readsBack(const QList<Record> &list)
{
    return decodeRecordList<Record>(encodeList(list)).has_value();
}

template<typename Record>
struct StoredList
{
    enum Status { Absent, Unreadable, Read };
    Status status = Absent;
    QList<Record> records;
};

// The stored list under key. A store that cannot be had counts as
// unreadable too: the list is there, only it cannot be seen, and saving what
// the screens hold would replace it.
template<typename Record>
QCoro::Task<StoredList<Record>> readStoredList(SettingsStore *store, QString key)
{
    using Stored = StoredList<Record>;
    const bool ready = co_await store->obtain();
    if (!ready)
        co_return Stored{Stored::Unreadable, {}};
    if (!store->contains(key))
        co_return Stored{Stored::Absent, {}};
    const std::optional<QString> text = store->readText(key);
    auto records = text ? decodeRecordList<Record>(*text) : std::nullopt;
    if (!records)
        co_return Stored{Stored::Unreadable, {}};
    co_return Stored{Stored::Read, std::move(*records)};
}

// Writes the texts in one rewrite of the file (nothing when there are none,
// which counts as not written), then every model announces its change
// whatever the outcome.
template<typename... Models>
QCoro::Task<bool> writeAndAnnounce(SettingsStore *store, QList<std::pair<QString, QString>> texts, Models *...models)
{
    std::tuple<QPointer<Models>...> guards(models...);
    bool written = false;
    if (!texts.isEmpty())
        written = co_await store->writeTexts(std::move(texts));
    std::apply([](auto &...guard) { ((guard ? Q_EMIT guard->changed() : void()), ...); }, guards);
    co_return written;
}

// The smallest positive number no record holds.
template<typename Record>
int smallestFreeNumber(const QList<Record> &list, int Record::*id)
{
    int number = 1;
    while (std::any_of(list.cbegin(), list.cend(), [&](const Record &r) { return r.*id == number; }))
        ++number;
    return number;
}

} // namespace catalog_storage

// A load replaces the whole list: a reset, unless it was empty and stays so.
template<typename Record>
void CatalogListModel::replaceRecords(QList<Record> &list, QList<Record> records)
{
    if (list.isEmpty() && records.isEmpty())
        return;
    beginResetModel();
    list = std::move(records);
    endResetModel();
}

template<typename Record>
void CatalogListModel::insertRecord(QList<Record> &list, qsizetype row, Record record)
{
    beginInsertRows({}, int(row), int(row));
    list.insert(row, std::move(record));
    endInsertRows();
}

template<typename Record, typename Match>
qsizetype CatalogListModel::removeRecords(QList<Record> &list, Match match)
{
    qsizetype removed = 0;
    // From the back, so the rows still to look at keep their positions.
    for (qsizetype row = list.size() - 1; row >= 0; --row) {
        if (!match(list.at(row)))
            continue;
        beginRemoveRows({}, int(row), int(row));
        list.removeAt(row);
        endRemoveRows();
        ++removed;
    }
    return removed;
}
