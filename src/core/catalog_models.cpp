#include "catalog_models.h"

#include "settings_store.h"

// Placeholder until the catalog lands: construction only.

ZoneNamesModel::ZoneNamesModel(SettingsStore *store, QObject *parent) : QObject(parent), m_store(store) { }
QVariantList ZoneNamesModel::zonesForQml() const { return {}; }
void ZoneNamesModel::appendZone(const QString &) { }
QCoro::Task<> ZoneNamesModel::loadZoneInfo() { co_return; }
void ZoneNamesModel::editZoneName(int, const QString &) { }
void ZoneNamesModel::deleteZone(int) { }
QCoro::Task<> ZoneNamesModel::storeZoneNames() { co_return; }

DisplayInfoModel::DisplayInfoModel(SettingsStore *store, QObject *parent) : QObject(parent), m_store(store) { }
QVariantList DisplayInfoModel::displaysForQml() const { return {}; }
void DisplayInfoModel::appendDisplay(int, const QString &, const QString &) { }
QCoro::Task<> DisplayInfoModel::loadDisplayInfo() { co_return; }
void DisplayInfoModel::editDisplayName(int, const QString &) { }
void DisplayInfoModel::deleteDisplay(int) { }
QCoro::Task<> DisplayInfoModel::storeDisplayInfo() { co_return; }

SourceNamesModel::SourceNamesModel(SettingsStore *store, QObject *parent) : QObject(parent), m_store(store) { }
QVariantList SourceNamesModel::sourcesForQml() const { return {}; }
void SourceNamesModel::appendSource(const QString &) { }
QCoro::Task<> SourceNamesModel::loadSourceInfo() { co_return; }
void SourceNamesModel::editSourceName(int, const QString &) { }
void SourceNamesModel::deleteSource(int) { }
QCoro::Task<> SourceNamesModel::storeSourceNames() { co_return; }
