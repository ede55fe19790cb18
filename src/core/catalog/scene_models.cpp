// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalog/scene_models.h"

#include "catalog/list_storage.h"

#include <QPointer>

using namespace catalog_storage;

namespace {

// The one key both the editor model and StoredScenesModel read, so the buttons follow exactly what
// a Save wrote.
constexpr QStringView kSceneKey = u"sceneInfo";

// One scene's entries as rows, with the names the editor shows. Rebuilt
// whenever the scene list or a name changes: a scene holds a few dozen
// entries at most.
class SceneRoutes : public QAbstractListModel
{
public:
    enum Role { RxIDRole = Qt::UserRole + 1, SourceIDRole, DisplayNameRole, SourceNameRole, KnownRole };

    // Parented to the scene model, so it is deleted with it; m_scenes stays valid for the view's
    // whole life.
    SceneRoutes(SceneNamesModel *scenes, int sceneID)
        : QAbstractListModel(scenes)
        , m_scenes(scenes)
        , m_sceneID(sceneID)
    {
        // An empty reset is enough: rows are read live from the lists on each call, nothing is
        // copied.
        const auto rebuild = [this] {
            beginResetModel();
            endResetModel();
        };
        // Display and source models null at construction are never watched; their names then stay
        // empty and known stays false.
        for (QAbstractItemModel *model : QList<QAbstractItemModel *>{scenes, scenes->displays(), scenes->sources()}) {
            if (!model)
                continue;
            connect(model, &QAbstractItemModel::dataChanged, this, rebuild);
            connect(model, &QAbstractItemModel::rowsInserted, this, rebuild);
            connect(model, &QAbstractItemModel::rowsRemoved, this, rebuild);
            connect(model, &QAbstractItemModel::modelReset, this, rebuild);
        }
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        const SceneInfo *scene = this->scene();
        // The scene is found by id on every call, so a deleted scene gives zero rows instead of a
        // dangling pointer.
        return parent.isValid() || !scene ? 0 : int(scene->routes.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // checkIndex bounds the row by rowCount, which is 0 when the scene is gone, so scene()
        // below is never null.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const SceneRoute &route = scene()->routes.at(index.row());
        const DisplayInfo *display = nullptr;
        const SourceInfo *source = nullptr;
        // Linear search on each call; the first display with that rxID supplies the name.
        if (const DisplayInfoModel *displays = m_scenes->displays()) {
            for (const DisplayInfo &d : displays->displays()) {
                if (d.rxID == route.rxID) {
                    display = &d;
                    break;
                }
            }
        }
        if (const SourceNamesModel *sources = m_scenes->sources()) {
            for (const SourceInfo &s : sources->sources()) {
                if (s.sourceID == route.sourceID) {
                    source = &s;
                    break;
                }
            }
        }
        switch (role) {
        case RxIDRole:
            return route.rxID;
        case SourceIDRole:
            return route.sourceID;
        case Qt::DisplayRole:
        case DisplayNameRole:
            return display ? display->displayName : QString();
        case SourceNameRole:
            return source ? source->sourceName : QString();
        case KnownRole:
            // False whenever either lookup fails, including when its list model is gone.
            return display && source;
        default:
            return {};
        }
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return {{Qt::DisplayRole, "display"},   {RxIDRole, "rxID"},
                {SourceIDRole, "sourceID"},     {DisplayNameRole, "displayName"},
                {SourceNameRole, "sourceName"}, {KnownRole, "known"}};
    }

private:
    // Points into m_scenes and goes stale on any insert or removal; callers use it at once and
    // keep nothing.
    const SceneInfo *scene() const
    {
        for (const SceneInfo &scene : m_scenes->scenes()) {
            if (scene.sceneID == m_sceneID)
                return &scene;
        }
        return nullptr;
    }

    SceneNamesModel *m_scenes;
    int m_sceneID;
};

} // namespace

SceneNamesModel::SceneNamesModel(SettingsStore *store, DisplayInfoModel *displays, SourceNamesModel *sources,
                                 QObject *parent)
    : CatalogListModel(SceneInfo::staticMetaObject, "sceneName", kSceneKey.toString(), "scene list", store, parent)
    , m_displays(displays)
    , m_sources(sources)
{
    // The counts of entries a Save would take out follow all three lists.
    for (QAbstractItemModel *model : QList<QAbstractItemModel *>{this, displays, sources}) {
        // A null list is skipped; its QPointer member then also reads null, and its count below is
        // 0.
        if (!model)
            continue;
        connect(model, &QAbstractItemModel::dataChanged, this, &SceneNamesModel::missingChanged);
        connect(model, &QAbstractItemModel::rowsInserted, this, &SceneNamesModel::missingChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SceneNamesModel::missingChanged);
        connect(model, &QAbstractItemModel::modelReset, this, &SceneNamesModel::missingChanged);
    }
}

int SceneNamesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_scenes.size());
}

QVariant SceneNamesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return fieldOf(&m_scenes.at(index.row()), role);
}

int SceneNamesModel::entriesWithoutDisplay() const
{
    // Sources are passed as null, so only displays are checked: a scene entry on rxID 5 after
    // display 5 left the list counts 1 here and nothing in entriesWithoutSource.
    return m_displays ? scenes::countMissing(m_scenes, &m_displays->displays(), nullptr) : 0;
}

int SceneNamesModel::entriesWithoutSource() const
{
    return m_sources ? scenes::countMissing(m_scenes, nullptr, &m_sources->sources()) : 0;
}

// The pointer points into m_scenes and is only valid until the list next gains or loses rows.
SceneInfo *SceneNamesModel::find(int sceneID)
{
    const auto it = std::find_if(m_scenes.begin(), m_scenes.end(),
                                 [sceneID](const SceneInfo &s) { return s.sceneID == sceneID; });
    return it == m_scenes.end() ? nullptr : &*it;
}

void SceneNamesModel::sceneChanged(SceneInfo *scene)
{
    // The row comes from pointer arithmetic, so scene must point into m_scenes, as find returns.
    const qsizetype row = scene - m_scenes.data();
    rowsChanged(row, row, {});
    Q_EMIT changed();
}

int SceneNamesModel::appendScene(const QString &sceneName, QList<SceneRoute> routes)
{
    // With scenes 1, 2 and 4 the new one is 3 and goes before 4; with 1, 2 and 3 it is 4 and
    // find_if gives the end, an append.
    const int sceneID = smallestFreeNumber(m_scenes, &SceneInfo::sceneID);
    const auto after = std::find_if(m_scenes.cbegin(), m_scenes.cend(),
                                    [sceneID](const SceneInfo &s) { return s.sceneID > sceneID; });
    insertRecord(m_scenes, after - m_scenes.cbegin(), SceneInfo{sceneID, sceneName, std::move(routes)});
    return sceneID;
}

void SceneNamesModel::editSceneName(int sceneID, const QString &sceneName)
{
    // An unknown id changes nothing and emits nothing.
    if (SceneInfo *scene = find(sceneID)) {
        scene->sceneName = sceneName;
        sceneChanged(scene);
    }
}

void SceneNamesModel::deleteScene(int sceneID)
{
    // Every scene with that id goes; the others keep their numbers, and changed() fires only when
    // a row went.
    if (removeRecords(m_scenes, [sceneID](const SceneInfo &s) { return s.sceneID == sceneID; }) > 0)
        Q_EMIT changed();
}

void SceneNamesModel::setSceneSource(int sceneID, int rxID, int sourceID)
{
    SceneInfo *scene = find(sceneID);
    if (!scene)
        return;
    // Only an entry already in the scene is changed; a display not in it is not added, and the
    // sourceID is not checked against the source list.
    const auto it = std::find_if(scene->routes.begin(), scene->routes.end(),
                                 [rxID](const SceneRoute &r) { return r.rxID == rxID; });
    if (it == scene->routes.end())
        return;
    it->sourceID = sourceID;
    sceneChanged(scene);
}

void SceneNamesModel::removeSceneDisplay(int sceneID, int rxID)
{
    SceneInfo *scene = find(sceneID);
    // sceneChanged only when an entry was taken out.
    if (scene && scene->routes.removeIf([rxID](const SceneRoute &r) { return r.rxID == rxID; }) > 0)
        sceneChanged(scene);
}

QAbstractItemModel *SceneNamesModel::routesOf(int sceneID)
{
    // operator[] adds a null slot on first use; the view is then made once per sceneID and
    // returned on every later call. Views of deleted scenes stay and show zero rows.
    QAbstractItemModel *&view = m_routeViews[sceneID];
    if (!view)
        view = new SceneRoutes(this, sceneID);
    return view;
}

int SceneNamesModel::dropMissing(const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources)
{
    const int removed = scenes::dropMissing(m_scenes, displays, sources);
    // Which scenes lost entries is not tracked, so every row is marked; with no scenes removed is
    // 0 and the range is never used.
    if (removed > 0)
        rowsChanged(0, m_scenes.size() - 1, {});
    return removed;
}

QCoro::Task<> SceneNamesModel::loadSceneInfo()
{
    // Emptied before the read, so views never show the previous list while it runs, and an
    // unreadable list leaves it empty.
    replaceRecords(m_scenes, {});
    QPointer<SceneNamesModel> self(this);
    auto stored = co_await readStoredList<SceneInfo>(m_store, m_key);
    // The model may be destroyed while the read is suspended.
    if (!self)
        co_return;
    // Absent counts as readable: a site without scenes may save its first ones. Unreadable blocks
    // storeSceneInfo.
    setReadable(stored.status != stored.Unreadable);
    // Absent ends with the list empty and no changed().
    if (stored.status != stored.Read)
        co_return;
    replaceRecords(m_scenes, std::move(stored.records));
    Q_EMIT changed();
}

QCoro::Task<bool> SceneNamesModel::storeSceneInfo()
{
    QList<std::pair<QString, QString>> texts;
    // An unreadable list or one that would not decode (a blank name, a display twice, more than
    // kMaxStored scenes) leaves texts empty: nothing is written, changed() still fires and the
    // result is false.
    if (isReadable() && readsBack(m_scenes))
        texts.append({m_key, encodeList(m_scenes)});
    co_return co_await writeAndAnnounce(m_store, std::move(texts), this);
}

StoredScenesModel::StoredScenesModel(SettingsStore *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    // Every store change rereads; the text comparison there leaves the rows alone when other keys
    // changed.
    connect(store, &SettingsStore::valuesChanged, this, &StoredScenesModel::reread);
    connect(store, &SettingsStore::loadStateChanged, this, &StoredScenesModel::reread);
    // With the store not ready the text is nullopt, equal to the initial m_text, so nothing
    // happens until it loads.
    reread();
}

int StoredScenesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant StoredScenesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SceneInfo &scene = m_scenes.at(index.row());
    switch (role) {
    case SceneIDRole:
        return scene.sceneID;
    case Qt::DisplayRole:
    case SceneNameRole:
        return scene.sceneName;
    case RouteCountRole:
        return scene.routeCount();
    default:
        return {};
    }
}

QHash<int, QByteArray> StoredScenesModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"},
            {SceneIDRole, "sceneID"},
            {SceneNameRole, "sceneName"},
            {RouteCountRole, "routeCount"}};
}

void StoredScenesModel::load()
{
    if (!m_store->isReady())
        m_store->obtain(); // a load announces itself, which rereads
    // Covers a store that was already ready.
    reread();
}

void StoredScenesModel::reread()
{
    std::optional<QString> text = m_store->isReady() ? m_store->readText(kSceneKey.toString()) : std::nullopt;
    // Same text, including none to none, leaves the rows and the buttons made from them untouched.
    if (text == m_text)
        return;
    m_text = std::move(text);
    // An unreadable text gives no rows; m_text still takes it, so the same bad text is not decoded
    // again.
    auto scenes = m_text ? decodeRecordList<SceneInfo>(*m_text) : std::nullopt;
    const int before = count();
    beginResetModel();
    m_scenes = scenes ? std::move(*scenes) : QList<SceneInfo>();
    endResetModel();
    // Three scenes replaced by three others reset the rows but emit no countChanged.
    if (count() != before)
        Q_EMIT countChanged();
}

namespace {

// These overloads let storeWithScenes work for either list type.
const QList<DisplayInfo> &recordsOf(const DisplayInfoModel *displays)
{
    return displays->displays();
}

const QList<SourceInfo> &recordsOf(const SourceNamesModel *sources)
{
    return sources->sources();
}

int dropFrom(SceneNamesModel *scenes, const QList<DisplayInfo> &displays)
{
    // Sources null: only displays are checked.
    return scenes->dropMissing(&displays, nullptr);
}

int dropFrom(SceneNamesModel *scenes, const QList<SourceInfo> &sources)
{
    // Displays null: only sources are checked.
    return scenes->dropMissing(nullptr, &sources);
}

// The list's text and, when scenes are stored and readable, the scenes
// without the entries the list no longer backs, in one rewrite. A site
// without scenes keeps a file without the key.
template<typename List>
QCoro::Task<CatalogSaveOutcome> storeWithScenes(List *list, SceneNamesModel *scenes)
{
    CatalogSaveOutcome outcome;
    QPointer<List> listGuard(list);
    QPointer<SceneNamesModel> scenesGuard(scenes);
    SettingsStore *store = list->settingsStore();
    // Nothing is written then; the list still announces, and the outcome stays written false, 0
    // removed.
    if (!list->isReadable() || !readsBack(recordsOf(list))) {
        co_await writeAndAnnounce(store, {}, list);
        co_return outcome;
    }
    // The stored scenes, not what an editor may hold unsaved.
    co_await scenes->loadSceneInfo();
    // The load also replaces any unsaved scene edits. Either model gone during it ends without a
    // write.
    if (!listGuard || !scenesGuard)
        co_return outcome;
    QList<std::pair<QString, QString>> texts{{list->key(), encodeList(recordsOf(list))}};
    // No scene key stored means none is created; an unreadable stored scene list is left in the
    // file as it is.
    if (scenes->isReadable() && store->contains(scenes->key())) {
        // Checked against the records being saved: after display 7 is deleted in the editor, every
        // scene entry on rxID 7 goes.
        outcome.sceneEntriesRemoved = dropFrom(scenes, recordsOf(list));
        texts.append({scenes->key(), encodeList(scenes->scenes())});
    }
    // Both models announce; written reflects the single rewrite holding both texts.
    const bool written = co_await writeAndAnnounce(store, std::move(texts), list, scenes);
    outcome.written = written;
    co_return outcome;
}

} // namespace

QCoro::Task<CatalogSaveOutcome> storeDisplaysAndScenes(DisplayInfoModel *displays, SceneNamesModel *scenes)
{
    // Thin wrapper fixing the template for the display list.
    const CatalogSaveOutcome outcome = co_await storeWithScenes(displays, scenes);
    co_return outcome;
}

QCoro::Task<CatalogSaveOutcome> storeSourcesAndScenes(SourceNamesModel *sources, SceneNamesModel *scenes)
{
    // The same for the source list.
    const CatalogSaveOutcome outcome = co_await storeWithScenes(sources, scenes);
    co_return outcome;
}
