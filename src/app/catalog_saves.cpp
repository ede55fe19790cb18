#include "catalog_saves.h"

#include "catalog/catalog_models.h"
#include "site/site_rules.h"

namespace {

// Why a Save wrote nothing: the list it would replace could not be read
// (named), or the file could not be written.
QString failure(bool written, bool readable, const char *list)
{
    if (written)
        return {};
    if (!readable)
        return QStringLiteral("The setup was not saved: the stored %1 cannot be read.").arg(QString::fromLatin1(list));
    return site::notSavedText;
}

} // namespace

CatalogSaves::CatalogSaves(ZoneNamesModel *zones, DisplayInfoModel *displays, SourceNamesModel *sources,
                           QObject *parent)
    : QObject(parent)
    , m_zones(zones)
    , m_displays(displays)
    , m_sources(sources)
{ }

QCoro::Task<QString> CatalogSaves::zones()
{
    const bool written = co_await storeZonesAndDisplays(m_zones, m_displays);
    co_return failure(written, m_zones->isReadable(), "zone list");
}

QCoro::Task<QString> CatalogSaves::displays()
{
    const bool written = co_await m_displays->storeDisplayInfo();
    co_return failure(written, m_displays->isReadable(), "display list");
}

QCoro::Task<QString> CatalogSaves::sources()
{
    const bool written = co_await m_sources->storeSourceNames();
    co_return failure(written, m_sources->isReadable(), "video source list");
}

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
