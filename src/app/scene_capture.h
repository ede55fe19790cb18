// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DisplayInfoModel;
class QJSEngine;
class QQmlEngine;
class SceneNamesModel;
class SiteRules;
class SnmpModel;
class SourceNamesModel;

// The scene editor's Add (QML singleton "SceneCapture"): a new scene from
// the routing the latest poll read, of every display or of one zone's, with
// the catalog lists as the editors hold them. Nothing is captured while the
// switch does not answer or its readings are older than a poll period.
//   const problem = SceneCapture.addScene(name, zoneID)   // "" when added
class SceneCapture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    SceneCapture(SceneNamesModel *scenes, DisplayInfoModel *displays, SourceNamesModel *sources, SnmpModel *snmp,
                 SiteRules *rules, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static SceneCapture *create(QQmlEngine *, QJSEngine *);

    // Appends the scene (zoneID 0: every display) in memory; empty when it
    // was added, else the sentence the editor shows and nothing is added.
    Q_INVOKABLE QString addScene(const QString &sceneName, int zoneID);

private:
    SceneNamesModel *m_scenes;
    DisplayInfoModel *m_displays;
    SourceNamesModel *m_sources;
    SnmpModel *m_snmp;
    SiteRules *m_rules;
};
