// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "screen_components.h"

#include "site/site_rules.h"

#include <QQmlEngine>
#include <QUrl>

#include <array>

namespace {

// The declared type of each screen, in the order of ScreenComponents::Screen.
constexpr std::array<const char *, ScreenComponents::FirstPassword + 1> kTypeNames = {
    "Home",
    "Zones",
    "SettingsSheet",
    "AdminAccess",
    "SettingsMenu",
    "SynchSwitch",
    "IpEntryForm",
    "CreateZone",
    "CreateDisplays",
    "CreateVideoSources",
    "CreateScenes",
    "VideoSelectPanel",
    "CBS_250_350_8port",
    "CBS_250_350_16port",
    "CBS_250_350_24port",
    "CBS_250_350_48port",
    "BottomSheet",
    "AlertDialog",
    "OnScreenKeyboard",
    "FirstPassword",
};

} // namespace

ScreenComponents::ScreenComponents(QObject *parent)
    : QObject(parent)
{ }

QQmlComponent *ScreenComponents::component(Screen screen)
{
    QQmlEngine *engine = m_engine;
    if (!engine) {
        qWarning("Screens: no QML engine has asked for it yet");
        return nullptr;
    }
    if (screen < 0 || size_t(screen) >= kTypeNames.size())
        return nullptr;
    if (QQmlComponent *known = m_components.value(screen); known && known->engine() == engine)
        return known;
    const QByteArray typeName(kTypeNames[size_t(screen)]);
    // Owned by the engine, so it goes with the engine whatever outlives it.
    auto *component = new QQmlComponent(engine, engine);
    // An object made from it is a `typeName` (instanceof, and toString
    // starting with the type name, which QML takes from the URL's file name).
    component->setData("import LumenoAvmesh\n" + typeName + " {}\n",
                       QUrl(QStringLiteral("qrc:/LumenoAvmesh/Screens/%1.qml").arg(QString::fromLatin1(typeName))));
    if (component->isError())
        qWarning("%s", qPrintable(component->errorString()));
    QQmlEngine::setObjectOwnership(component, QQmlEngine::CppOwnership);
    m_components.insert(screen, component);
    return component;
}

QQmlComponent *ScreenComponents::frontPanel(const QString &model)
{
    switch (site::frontPanelForModel(model)) {
    case site::FrontPanel::Ports8:
        return component(FrontPanel8);
    case site::FrontPanel::Ports16:
        return component(FrontPanel16);
    case site::FrontPanel::Ports24:
        return component(FrontPanel24);
    case site::FrontPanel::Ports48:
        return component(FrontPanel48);
    case site::FrontPanel::None:
        break;
    }
    return nullptr;
}
