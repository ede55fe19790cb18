// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalog/stored_catalog.h"

#include "store/settings_store.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A key the store does not hold is skipped: the list stays as the caller had it, and the key is
// not recorded as unreadable. A key that is held but yields no text, or text that does not decode,
// is appended to unreadable and leaves the list untouched.
template<typename Record>
void readList(const SettingsStore &store, const QString &key, QList<Record> *list, QStringList *unreadable)
{
    if (!store.contains(key))
        return;
    const std::optional<QString> text = store.readText(key);
    // Missing text and undecodable text take the same path, so both count as unreadable.
    auto records = text ? decodeRecordList<Record>(*text) : std::nullopt;
    if (records)
        *list = std::move(*records);
    else
        unreadable->append(key);
}

// Finds the one record that match accepts and returns a pointer into list, valid only while the
// list is unchanged. No match gives nullptr with *ambiguous false; a second match stops the scan
// and gives nullptr with *ambiguous true.
template<typename Record, typename Match>
const Record *findIn(const QList<Record> &list, Match match, bool *ambiguous = nullptr)
{
    const Record *found = nullptr;
    for (const Record &record : list) {
        if (!match(record))
            continue;
        if (found) {
            if (ambiguous)
                *ambiguous = true;
            // With names A, B, A and a search for A, index 0 sets found, index 2 finds it already
            // set, so the result is nullptr and ambiguous.
            return nullptr;
        }
        found = &record;
    }
    if (ambiguous)
        *ambiguous = false;
    return found;
}

} // namespace

StoredCatalog StoredCatalog::read(const SettingsStore &store)
{
    StoredCatalog catalog;
    // Every key is listed so that any unreadableOf query reports the file rather than a single
    // list.
    if (!store.isReady()) {
        catalog.fileUnreadable = true;
        catalog.unreadable = {QStringLiteral("zoneInfo"), QStringLiteral("displayInfo"), QStringLiteral("sourceInfo"),
                              QStringLiteral("sceneInfo")};
        return catalog;
    }
    // Each key is read on its own: a bad key does not stop the others from loading.
    readList(store, QStringLiteral("zoneInfo"), &catalog.zones, &catalog.unreadable);
    readList(store, QStringLiteral("displayInfo"), &catalog.displays, &catalog.unreadable);
    readList(store, QStringLiteral("sourceInfo"), &catalog.sources, &catalog.unreadable);
    readList(store, QStringLiteral("sceneInfo"), &catalog.scenes, &catalog.unreadable);
    return catalog;
}

// Keys are tried in argument order and the first one listed in unreadable decides the reply. With
// keys {sourceInfo, sceneInfo} and only sceneInfo unreadable, the reply is "the stored scene
// list".
QString StoredCatalog::unreadableOf(std::initializer_list<QString> keys) const
{
    for (const QString &key : keys) {
        if (!unreadable.contains(key))
            continue;
        if (fileUnreadable)
            return QStringLiteral("the settings file");
        if (key == u"zoneInfo"_s)
            return QStringLiteral("the stored zone list");
        if (key == u"displayInfo"_s)
            return QStringLiteral("the stored display list");
        if (key == u"sourceInfo"_s)
            return QStringLiteral("the stored video source list");
        if (key == u"sceneInfo"_s)
            return QStringLiteral("the stored scene list");
        // A key outside the four known ones is named by its raw key text.
        return QStringLiteral("the stored %1").arg(key);
    }
    return {};
}

const ZoneInfo *StoredCatalog::zone(int zoneID) const
{
    // No ambiguous flag is passed here, so two records sharing the number give nullptr, the same
    // as no match.
    return findIn(zones, [zoneID](const ZoneInfo &z) { return z.zoneID == zoneID; });
}

const ZoneInfo *StoredCatalog::zone(const QString &name, bool *ambiguous) const
{
    return findIn(
        zones, [&name](const ZoneInfo &z) { return z.zoneName == name; }, ambiguous);
}

const DisplayInfo *StoredCatalog::display(int rxID) const
{
    return findIn(displays, [rxID](const DisplayInfo &d) { return d.rxID == rxID; });
}

const DisplayInfo *StoredCatalog::display(const QString &name, bool *ambiguous) const
{
    return findIn(
        displays, [&name](const DisplayInfo &d) { return d.displayName == name; }, ambiguous);
}

const SourceInfo *StoredCatalog::source(int sourceID) const
{
    return findIn(sources, [sourceID](const SourceInfo &s) { return s.sourceID == sourceID; });
}

const SourceInfo *StoredCatalog::source(const QString &name, bool *ambiguous) const
{
    return findIn(
        sources, [&name](const SourceInfo &s) { return s.sourceName == name; }, ambiguous);
}

const SceneInfo *StoredCatalog::scene(int sceneID) const
{
    return findIn(scenes, [sceneID](const SceneInfo &s) { return s.sceneID == sceneID; });
}

const SceneInfo *StoredCatalog::scene(const QString &name, bool *ambiguous) const
{
    return findIn(
        scenes, [&name](const SceneInfo &s) { return s.sceneName == name; }, ambiguous);
}
