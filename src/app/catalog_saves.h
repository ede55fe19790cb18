// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class DisplayInfoModel;
class SceneNamesModel;
class SourceNamesModel;
class ZoneNamesModel;

// The Save buttons of the three catalog editors (QML singleton
// "CatalogSaves"). Each resolves when its writes have ended: to an empty
// text when everything was written, else to the one sentence the editor
// shows under its grid. The in-memory lists stay as they are either way.
//   CatalogSaves.saveZones().then(failure => show(failure === "" ? CatalogSaves.savedText(n, "zone", "zones") :
//   failure))
class CatalogSaves : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    CatalogSaves(ZoneNamesModel *zones, DisplayInfoModel *displays, SourceNamesModel *sources, SceneNamesModel *scenes,
                 QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static CatalogSaves *create(QQmlEngine *, QJSEngine *);

    // The zone list and, when it could be read, the display list.
    Q_INVOKABLE QCoro::QmlTask saveZones();
    // The display (source) list, and the stored scenes without the entries
    // of displays (sources) that are gone.
    Q_INVOKABLE QCoro::QmlTask saveDisplays();
    Q_INVOKABLE QCoro::QmlTask saveSources();
    Q_INVOKABLE QCoro::QmlTask saveScenes();
    // What a Save that worked says: "Saved: 4 zones.", "Saved: 1 scene."
    Q_INVOKABLE QString savedText(int count, const QString &singular, const QString &plural) const;

private:
    QCoro::Task<QString> zones();
    QCoro::Task<QString> displays();
    QCoro::Task<QString> sources();
    QCoro::Task<QString> scenes();

    ZoneNamesModel *m_zones;
    DisplayInfoModel *m_displays;
    SourceNamesModel *m_sources;
    SceneNamesModel *m_scenes;
};
