#pragma once

// The site catalog as it is stored, read from the settings store's memory
// without going through the catalog models: what a control client sees and
// routes does not depend on which screens are open or what an editor holds
// unsaved.

#include "class_models.h"

#include <QList>
#include <QStringList>

class SettingsStore;

struct StoredCatalog
{
    QList<ZoneInfo> zones;
    QList<DisplayInfo> displays;
    QList<SourceInfo> sources;
    // Keys whose stored text could not be read; their list is empty.
    QStringList unreadable;

    // The store must have been obtained; absent keys give empty lists.
    static StoredCatalog read(const SettingsStore &store);

    // By number, or by the exact stored name. A name that more than one
    // record holds finds nothing and sets *ambiguous.
    const ZoneInfo *zone(int zoneID) const;
    const ZoneInfo *zone(const QString &name, bool *ambiguous) const;
    const DisplayInfo *display(int rxID) const;
    const DisplayInfo *display(const QString &name, bool *ambiguous) const;
    const SourceInfo *source(int sourceID) const;
    const SourceInfo *source(const QString &name, bool *ambiguous) const;
};
