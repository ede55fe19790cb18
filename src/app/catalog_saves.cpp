// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalog_saves.h"

#include "catalog/catalog_models.h"
#include "catalog/scene_info.h"
#include "catalog/scene_models.h"
#include "common/wording.h"
#include "site/site_rules.h"

namespace {

// Why a Save wrote nothing: the list it would replace could not be read
// (named), or the file could not be written.
QString failure(bool written, bool readable, const char *list)
{
    // Written wins over readability: a list that could not be read but was still written reports
    // success.
    if (written)
        return {};
    // Names the list passed in, e.g. "zone list", so the sentence says which stored file blocked
    // the Save.
    if (!readable)
        return QStringLiteral("The setup was not saved: the stored %1 cannot be read.").arg(QString::fromLatin1(list));
    return site::notSavedText;
}

// A list with a blank name is not written (it would not load again).
QString unnamed(const QString &why)
{
    // An empty reason gives an empty text; callers only call this after seeing a non-empty reason.
    return why.isEmpty() ? QString() : QStringLiteral("The setup was not saved: %1; give it one.").arg(why);
}

} // namespace

CatalogSaves::CatalogSaves(ZoneNamesModel *zones, DisplayInfoModel *displays, SourceNamesModel *sources,
                           SceneNamesModel *scenes, QObject *parent)
    : QObject(parent)
    , m_zones(zones)
    , m_displays(displays)
    , m_sources(sources)
    , m_scenes(scenes)
{ }

QCoro::Task<QString> CatalogSaves::zones()
{
    // Blank names block the Save only for a readable list; an unreadable one goes on to the store
    // call, whose result failure() turns into the "cannot be read" sentence when nothing was
    // written.
    if (QString why = catalog::missingName(m_zones->zones()); !why.isEmpty() && m_zones->isReadable())
        co_return unnamed(why);
    if (QString why = catalog::missingName(m_displays->displays()); !why.isEmpty() && m_displays->isReadable())
        co_return unnamed(why);
    // Zones and displays are stored together, so both lists' names are checked above before
    // anything is written.
    const bool written = co_await storeZonesAndDisplays(m_zones, m_displays);
    co_return failure(written, m_zones->isReadable(), "zone list");
}

QCoro::Task<QString> CatalogSaves::displays()
{
    if (QString why = catalog::missingName(m_displays->displays()); !why.isEmpty() && m_displays->isReadable())
        co_return unnamed(why);
    // Only outcome.written decides the sentence; the readability named is the display list's, not
    // the scenes'.
    const CatalogSaveOutcome outcome = co_await storeDisplaysAndScenes(m_displays, m_scenes);
    co_return failure(outcome.written, m_displays->isReadable(), "display list");
}

QCoro::Task<QString> CatalogSaves::sources()
{
    if (QString why = catalog::missingName(m_sources->sources()); !why.isEmpty() && m_sources->isReadable())
        co_return unnamed(why);
    const CatalogSaveOutcome outcome = co_await storeSourcesAndScenes(m_sources, m_scenes);
    co_return failure(outcome.written, m_sources->isReadable(), "video source list");
}

QCoro::Task<QString> CatalogSaves::scenes()
{
    // Scenes use their own blank-name rule and the scene model's own store, without touching the
    // other lists.
    if (QString why = scenes::missingName(m_scenes->scenes()); !why.isEmpty() && m_scenes->isReadable())
        co_return unnamed(why);
    const bool written = co_await m_scenes->storeSceneInfo();
    co_return failure(written, m_scenes->isReadable(), "scene list");
}

// Each public Save wraps its private coroutine as a QmlTask so QML can chain then() on the
// resulting text.
QCoro::QmlTask CatalogSaves::saveZones()
{
    return zones();
}

QCoro::QmlTask CatalogSaves::saveDisplays()
{
    return displays();
}

QCoro::QmlTask CatalogSaves::saveSources()
{
    return sources();
}

QCoro::QmlTask CatalogSaves::saveScenes()
{
    return scenes();
}

QString CatalogSaves::savedText(int count, const QString &singular, const QString &plural) const
{
    // The count wording comes from wording::count; only the "Saved: " prefix and full stop are
    // added here.
    return QStringLiteral("Saved: %1.").arg(wording::count(count, singular, plural));
}
