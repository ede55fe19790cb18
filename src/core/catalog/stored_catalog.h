// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The site catalog as it is stored, read from the settings store's memory
// without going through the catalog models: what a control client sees and
// routes does not depend on which screens are open or what an editor holds
// unsaved.

#include "catalog/class_models.h"
#include "catalog/scene_info.h"

#include <QList>
#include <QStringList>

class SettingsStore;

struct StoredCatalog
{
    QList<ZoneInfo> zones;
    QList<DisplayInfo> displays;
    QList<SourceInfo> sources;
    QList<SceneInfo> scenes;
    // Keys whose stored text could not be read; their list is empty. When
    // the settings file itself could not be read, every key is here and
    // fileUnreadable is set: an empty list would only be a guess.
    QStringList unreadable;
    bool fileUnreadable = false;

    // The first of the keys that cannot be read, as a reply names it: "the
    // stored display list", or "the settings file"; empty when all can.
    QString unreadableOf(std::initializer_list<QString> keys) const;

    // Absent keys give empty lists. A store that is not ready (its file
    // could not be loaded) gives every list as unreadable.
    static StoredCatalog read(const SettingsStore &store);

    // By number, or by the exact stored name. A name that more than one
    // record holds finds nothing and sets *ambiguous.
    const ZoneInfo *zone(int zoneID) const;
    const ZoneInfo *zone(const QString &name, bool *ambiguous) const;
    const DisplayInfo *display(int rxID) const;
    const DisplayInfo *display(const QString &name, bool *ambiguous) const;
    const SourceInfo *source(int sourceID) const;
    const SourceInfo *source(const QString &name, bool *ambiguous) const;
    const SceneInfo *scene(int sceneID) const;
    const SceneInfo *scene(const QString &name, bool *ambiguous) const;
};
