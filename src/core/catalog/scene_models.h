// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The scene list of the site catalog, stored under "sceneInfo" with the
// same rules as the other three lists (catalog_models.h): loads empty it at
// once and fill it when the stored list was read completely, an unreadable
// list is never written, edits change memory only until a Save.
//
// Scenes are numbered like sources: a new scene takes the smallest number no
// scene holds, and a delete leaves the others' numbers alone, so a control
// system that recalls scene 3 keeps getting scene 3.

#include "catalog/catalog_models.h"
#include "catalog/scene_info.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>

#include <optional>

// What a Save of the display or source list did to the scenes.
struct CatalogSaveOutcome
{
    bool written = false;
    int sceneEntriesRemoved = 0;
};

class SceneNamesModel : public CatalogListModel
{
    Q_OBJECT
    // Entries that name a display (a source) the display (source) list no
    // longer holds: what the next Save of that list takes out of the scenes.
    Q_PROPERTY(int entriesWithoutDisplay READ entriesWithoutDisplay NOTIFY missingChanged)
    Q_PROPERTY(int entriesWithoutSource READ entriesWithoutSource NOTIFY missingChanged)
public:
    SceneNamesModel(SettingsStore *store, DisplayInfoModel *displays, SourceNamesModel *sources,
                    QObject *parent = nullptr);

    const QList<SceneInfo> &scenes() const { return m_scenes; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Adds a scene with the smallest free number, in number order; the
    // number. Announces nothing, writes nothing; the limit is the editor's.
    int appendScene(const QString &sceneName, QList<SceneRoute> routes);
    Q_INVOKABLE void editSceneName(int sceneID, const QString &sceneName);
    Q_INVOKABLE void deleteScene(int sceneID);
    // Sets the source of a display already in the scene.
    Q_INVOKABLE void setSceneSource(int sceneID, int rxID, int sourceID);
    Q_INVOKABLE void removeSceneDisplay(int sceneID, int rxID);
    // The entries of one scene as rows (rxID, sourceID, displayName,
    // sourceName, known: both still in the catalog lists); the same rows for
    // the same scene each time, following this list and the names.
    Q_INVOKABLE QAbstractItemModel *routesOf(int sceneID);

    Q_INVOKABLE void getSceneInfo() { loadSceneInfo(); }
    QCoro::Task<> loadSceneInfo();
    QCoro::Task<bool> storeSceneInfo();

    int entriesWithoutDisplay() const;
    int entriesWithoutSource() const;

    // Takes out the entries whose display (source) is not in the list
    // given; the number taken out. Part of a Save (storeDisplaysAndScenes).
    int dropMissing(const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources);

    DisplayInfoModel *displays() const { return m_displays; }
    SourceNamesModel *sources() const { return m_sources; }

Q_SIGNALS:
    void missingChanged();

private:
    SceneInfo *find(int sceneID);
    void sceneChanged(SceneInfo *scene);

    QPointer<DisplayInfoModel> m_displays;
    QPointer<SourceNamesModel> m_sources;
    QList<SceneInfo> m_scenes;
    QHash<int, QAbstractItemModel *> m_routeViews;
};

// The scenes as stored, for the zone overview's buttons: read from the
// settings store's memory and read again after every write to it, never
// from what the editor (SceneNamesModel) holds unsaved. A button's sceneID
// is therefore always the stored scene it names, the one a recall by that
// number sets. Roles sceneID, sceneName and routeCount, in stored order; a
// list that cannot be read shows no scenes (its editor says why).
class StoredScenesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { SceneIDRole = Qt::UserRole + 1, SceneNameRole, RouteCountRole };

    explicit StoredScenesModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<SceneInfo> &scenes() const { return m_scenes; }
    int count() const { return int(m_scenes.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Has the settings file loaded if nothing has yet; from then on the
    // list follows the store by itself.
    Q_INVOKABLE void load();

Q_SIGNALS:
    void countChanged();

private:
    void reread();

    SettingsStore *m_store;
    QList<SceneInfo> m_scenes;
    // The stored text the rows were read from: writes of other keys leave
    // the rows (and the buttons made from them) alone.
    std::optional<QString> m_text;
};

// The display (video source) editor's Save: the list and, when a readable
// scene list is stored, the scenes without the entries of displays (sources)
// that are gone, in one rewrite of the file. Every model touched announces a
// change afterwards. Nothing is written while the list is unreadable.
QCoro::Task<CatalogSaveOutcome> storeDisplaysAndScenes(DisplayInfoModel *displays, SceneNamesModel *scenes);
QCoro::Task<CatalogSaveOutcome> storeSourcesAndScenes(SourceNamesModel *sources, SceneNamesModel *scenes);
