// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The module's screens, sheet contents and popup frames as components, by
// name (QML singleton "Screens"):
//   Navigation.openSheet(Screens.component(Screens.ZoneEditor))
//   Loader { sourceComponent: Screens.component(Screens.Home) }
//
// Each is made once per engine from its declared type, in the engine's root
// context. Not in a screen's own context: a sheet opened from a screen that
// is about to close (the settings menu) would lose its bindings with that
// screen. Not a QML `Component {}` either: Qt 6.4's Loader refuses a bound
// component, and a QML singleton that named these types would depend on
// files that import the singleton's own module, a cycle the type loader
// warns about.
class ScreenComponents : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Screens)
    QML_SINGLETON
public:
    enum Screen {
        Home,
        Zones,
        SettingsSheet,
        AdminAccess,
        SettingsMenu,
        SynchSwitch,
        IpEntryForm,
        ZoneEditor,
        DisplayEditor,
        SourceEditor,
        SceneEditor,
        VideoInputPicker,
        FrontPanel8,
        FrontPanel16,
        FrontPanel24,
        FrontPanel48,
        // What Navigation shows the others in.
        BottomSheet,
        AlertDialog,
        OnScreenKeyboard,
        // The gate of a fresh installation, which sets the admin password.
        FirstPassword,
    };
    Q_ENUM(Screen)

    // No default: the engine would make one of its own instead of asking create().
    explicit ScreenComponents(QObject *parent);

    // The one made at start-up (QmlSingletons); remembers the engine that asked.
    static ScreenComponents *create(QQmlEngine *engine, QJSEngine *);

    // The screen's component in the engine that asked for this singleton
    // last; null (and a warning) when no engine has asked yet.
    Q_INVOKABLE QQmlComponent *component(ScreenComponents::Screen screen);
    // The front-panel view of a model text; null when none fits.
    Q_INVOKABLE QQmlComponent *frontPanel(const QString &model);

private:
    QHash<int, QPointer<QQmlComponent>> m_components;
    QPointer<QQmlEngine> m_engine;
};
