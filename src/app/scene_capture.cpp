// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scene_capture.h"

#include "catalog/scene_models.h"
#include "monitor/snmp_model.h"
#include "site/site_rules.h"

SceneCapture::SceneCapture(SceneNamesModel *scenes, DisplayInfoModel *displays, SourceNamesModel *sources,
                           SnmpModel *snmp, SiteRules *rules, QObject *parent)
    : QObject(parent)
    , m_scenes(scenes)
    , m_displays(displays)
    , m_sources(sources)
    , m_snmp(snmp)
    , m_rules(rules)
{ }

// Returns an empty string once the scene is stored; otherwise it returns a message saying why
// nothing was stored. The checks run in order, and the first one that fails decides the message.
QString SceneCapture::addScene(const QString &sceneName, int zoneID)
{
    if (!m_rules->canAddScene(m_scenes->count()))
        return QStringLiteral("Max Number of Scenes is %1").arg(site::maxScenes);
    const SiteState *site = m_snmp->siteState();
    // No value means no poll has finished yet, and false means the last poll got no answer. Each
    // case gets its own message.
    if (!site->answering().has_value())
        return QStringLiteral("The switch has not been read yet: wait for its ports to show, then add the scene.");
    if (!*site->answering())
        return QStringLiteral("The switch is not answering, so what the displays show now is not known: add the "
                              "scene once it answers again.");
    // Only what the latest poll read: a reading from before an outage the
    // poll has not noticed yet would be taken for the truth. The poll's own
    // time is allowed on top of its period.
    const qint64 freshFor = (m_snmp->pollInterval() + m_snmp->pollInterval() / 5).count();
    bool stale = false;
    const QList<SceneRoute> routes
        = scenes::captureRouting(m_displays->displays(), zoneID, [site, freshFor, &stale](int rxID) {
              const SiteState::Shows shows = site->display(rxID);
              // A display with no known port yields 0, the same as one whose reading is too old.
              if (!shows.port)
                  return 0;
              // A port with no reading at all does not count as stale, and its source is used.
              if (const auto reading = site->port(*shows.port); reading && reading->at.hasExpired(freshFor)) {
                  stale = true;
                  return 0;
              }
              return shows.sourceID;
          });
    // A single stale reading drops the whole capture, even though the lambda keeps going over the
    // remaining displays.
    if (stale)
        return QStringLiteral("The switch has not been read for a while, so what the displays show now is not "
                              "known: add the scene once its ports have been read again.");
    if (routes.isEmpty()) {
        // zoneID 0 gets the message that names no zone.
        return zoneID == 0 ? QStringLiteral("No display shows a known video source yet.")
                           : QStringLiteral("No display of this zone shows a known video source yet.");
    }
    m_scenes->appendScene(sceneName, routes);
    return {};
}
