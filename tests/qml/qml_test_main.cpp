// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the Qt Quick tests against the real models on a temporary profile.
// Tests reach the C++ side through the "TestProfile" singleton.

#include "common/version.h"
#include "controller_startup.h"
#include "my_app.h"
#include "qml_singletons.h"
#include "test_profile.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

namespace {

TestProfile *g_profile = nullptr;

} // namespace

void TestProfile::setInstance(TestProfile *profile)
{
    g_profile = profile;
}

TestProfile *TestProfile::create(QQmlEngine *, QJSEngine *)
{
    if (!g_profile)
        qFatal("TestProfile: asked for before the test set-up made it");
    QJSEngine::setObjectOwnership(g_profile, QJSEngine::CppOwnership);
    return g_profile;
}

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        QCoreApplication::setApplicationVersion(QStringLiteral(LUMENO_VERSION));
        if (!m_app) {
            m_app = std::make_unique<MyApp>(m_dir.filePath(QStringLiteral("data/settings.json")),
                                            m_dir.filePath(QStringLiteral("config/installation.json")));
            m_singletons = std::make_unique<QmlSingletons>(m_app.get());
            loadIconFont();
            m_profile = std::make_unique<TestProfile>(m_app.get(), m_dir.path());
            TestProfile::setInstance(m_profile.get());
        }
    }

private:
    QTemporaryDir m_dir;
    // Destroyed in reverse: what QML reaches goes before the models.
    std::unique_ptr<MyApp> m_app;
    std::unique_ptr<QmlSingletons> m_singletons;
    std::unique_ptr<TestProfile> m_profile;
};

QUICK_TEST_MAIN_WITH_SETUP(lumeno_qml, Setup)

#include "qml_test_main.moc"
