// Runs the Qt Quick tests against the real models on a temporary profile.
// Tests reach the C++ side through the "TestProfile" singleton.

#include "installation.h"
#include "model_registration.h"
#include "my_app.h"
#include "settings_store.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

// Test-only helpers callable from QML.
class TestProfile : public QObject
{
    Q_OBJECT
public:
    explicit TestProfile(MyApp *app, QString dir, QObject *parent = nullptr)
        : QObject(parent), m_app(app), m_dir(std::move(dir)) { }

    Q_INVOKABLE QString folder() const { return m_dir; }
    // Sets an admin password on the installation used by the screens.
    Q_INVOKABLE bool setAdminPassword(const QString &password)
    {
        return m_app->installation()->setAdminPassword(password);
    }
    Q_INVOKABLE void setTelnetPort(int port) { m_app->installation()->setTelnetPort(quint16(port)); }
    Q_INVOKABLE void setSnmpPort(int port) { m_app->installation()->setSnmpPort(quint16(port)); }

private:
    MyApp *m_app;
    QString m_dir;
};

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!m_app) {
            m_app = new MyApp(m_dir.filePath(QStringLiteral("data/settings.json")),
                              m_dir.filePath(QStringLiteral("config/installation.json")), this);
            registerModels(m_app);
            loadIconFont();
            auto *profile = new TestProfile(m_app, m_dir.path(), this);
            qmlRegisterSingletonInstance("Lumeno.Testing", 1, 0, "TestProfile", profile);
        }
    }

private:
    QTemporaryDir m_dir;
    MyApp *m_app = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(lumeno_qml, Setup)

#include "qml_test_main.moc"
