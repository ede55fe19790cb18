// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Test-only helpers callable from QML (import Lumeno.Testing), on the models
// of the Quick tests' temporary profile.

#include "monitor/snmp_model.h"
#include "monitor/switch_objects.h"
#include "my_app.h"
#include "qml_singletons.h"
#include "snmp_agents.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "switch_survey.h"
#include "tcp_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

#include <memory>

class TestProfile : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The one the test set-up made; C++ keeps it.
    static TestProfile *create(QQmlEngine *, QJSEngine *);
    static void setInstance(TestProfile *profile);

    explicit TestProfile(MyApp *app, QString dir, QObject *parent = nullptr)
        : QObject(parent)
        , m_app(app)
        , m_dir(std::move(dir))
    { }

    Q_INVOKABLE QString folder() const { return m_dir; }
    // Sets an admin password on the installation used by the screens, with
    // few key-derivation rounds: the gate's check then answers at once.
    // (The program's count is the installation tests' business.)
    Q_INVOKABLE bool setAdminPassword(const QString &password)
    {
        return m_app->installation()->setAdminPassword(password, 1000);
    }
    // No admin password in memory (a fresh installation); the file stays.
    Q_INVOKABLE void clearAdminPassword() { m_app->installation()->clearAdminPassword(); }
    // The admin password in the installation file, read back as the setup
    // tool and the next start read it: {loaded, matches (candidate),
    // algorithm, iterations, plainText (the candidate appears in the file)}.
    Q_INVOKABLE QVariantMap storedAdminPassword(const QString &candidate) const
    {
        const QString path = m_app->installation()->filePath();
        Installation stored(path);
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QJsonObject admin = QJsonDocument::fromJson(bytes).object().value(u"adminPassword").toObject();
        return {{QStringLiteral("loaded"), stored.load()},
                {QStringLiteral("matches"), stored.checkAdminPassword(candidate)},
                {QStringLiteral("algorithm"), admin.value(u"algorithm").toString()},
                {QStringLiteral("iterations"), admin.value(u"iterations").toInt()},
                {QStringLiteral("plainText"), bytes.contains(candidate.toUtf8())}};
    }
    // The key is absent from the settings from now on (a fresh installation).
    Q_INVOKABLE void removeSetting(const QString &key) { m_app->settingsStore()->remove(key); }
    // A shorter busy period of model detection than the program's 20 s.
    Q_INVOKABLE void setBusyPeriod(int ms)
    {
        SnmpModel *snmp = m_app->snmpModel();
        snmp->setPeriodsForTesting(std::chrono::milliseconds(ms), snmp->pollInterval());
    }
    // A shorter poll interval than the program's 5 s.
    Q_INVOKABLE void setPollInterval(int ms)
    {
        SnmpModel *snmp = m_app->snmpModel();
        snmp->setPeriodsForTesting(snmp->busyPeriod(), std::chrono::milliseconds(ms));
    }
    // The synchronisation screen's survey forgets its candidate, and answers
    // of a candidate are waited for `ms` (one resend) from the next Submit.
    Q_INVOKABLE void resetSurvey(int answerTimeoutMs)
    {
        SwitchSurvey *survey = QmlSingletons::current().switchSurvey();
        survey->setSessionTimeoutForTesting(std::chrono::milliseconds(answerTimeoutMs));
        survey->forget();
    }
    // Answers to the program's own polls are waited for `ms` (one resend).
    Q_INVOKABLE void setAnswerTimeout(int ms)
    {
        m_app->snmpModel()->setSessionTimeoutForTesting(std::chrono::milliseconds(ms));
    }
    // Stops the agent of startSnmpAgent: the switch goes silent.
    Q_INVOKABLE void stopSnmpAgent() { m_agent.reset(); }
    Q_INVOKABLE void setTelnetPort(int port) { m_app->installation()->setTelnetPort(quint16(port)); }
    Q_INVOKABLE void setSnmpPort(int port) { m_app->installation()->setSnmpPort(quint16(port)); }

    // A real Telnet peer on 127.0.0.1 for route requests: the installation's
    // Telnet port points at it from now on. Returns its port.
    Q_INVOKABLE int startTelnetRecorder()
    {
        m_recorder = std::make_unique<TcpRecorder>();
        setTelnetPort(m_recorder->port());
        return m_recorder->port();
    }
    // What each connection to the recorder received, one text per connection.
    Q_INVOKABLE QStringList telnetReceived() const
    {
        QStringList texts;
        if (m_recorder) {
            for (const auto &connection : m_recorder->connections())
                texts << QString::fromLatin1(connection.bytes());
        }
        return texts;
    }

    // The latest route to display rxID as the route requests opened it:
    // {number, origin, sceneID, sceneName} (sceneID 0 for a plain route);
    // empty when none was.
    Q_INVOKABLE QVariantMap latestRouteTo(int rxID) const
    {
        const RouteTracker *tracker = m_app->routeRequests()->tracker();
        const auto latest = tracker->latestRouteTo(rxID);
        const auto route = latest ? tracker->route(latest->number) : std::nullopt;
        if (!route)
            return {};
        return {{QStringLiteral("number"), route->number},
                {QStringLiteral("origin"), route->origin},
                {QStringLiteral("sceneID"), route->sceneID},
                {QStringLiteral("sceneName"), route->sceneName}};
    }

    // Starts Net-SNMP snmpd on 127.0.0.1 as the switch: port n (from 1) is
    // in the VLAN vlans[n - 1] (a number is served as an INTEGER, a text as
    // an OCTET STRING) and up. The installation's SNMP port points at it.
    // With a model text it also answers model detection (entPhysicalName).
    // Returns an empty text, or why the agent could not start.
    Q_INVOKABLE QString startSnmpAgent(const QVariantList &vlans, const QString &model = QString())
    {
        m_agent = std::make_unique<SnmpdAgent>();
        if (!m_agent->isAvailable())
            return QStringLiteral("snmpd is not installed");
        SnmpAgent::Objects objects;
        for (qsizetype i = 0; i < vlans.size(); ++i) {
            const QString port = QString::number(i + 1);
            const QVariant &vlan = vlans[i];
            objects.insert(switch_objects::kLldpVlanOid + port,
                           vlan.typeId() == QMetaType::QString ? snmp::Value::fromOctets(vlan.toString().toUtf8())
                                                               : snmp::Value::fromInteger(vlan.toInt()));
            objects.insert(switch_objects::kLinkStateOid + port, snmp::Value::fromInteger(1));
        }
        if (!model.isEmpty())
            objects.insert(switch_objects::kModelOid, snmp::Value::fromOctets(model.toUtf8()));
        if (!m_agent->start(objects))
            return m_agent->errorString();
        setSnmpPort(m_agent->port());
        return {};
    }
    // The settings folder goes away and a plain file takes its name (an
    // unmounted share): every write fails until repairSettingsFolder().
    // Permissions would not do, the tests may run as root.
    Q_INVOKABLE bool breakSettingsFolder()
    {
        const QString dir = QFileInfo(m_app->settingsStore()->filePath()).absolutePath();
        QFile blocker(dir);
        return QDir().rename(dir, dir + QStringLiteral(".away")) && blocker.open(QIODevice::WriteOnly);
    }
    Q_INVOKABLE bool repairSettingsFolder()
    {
        const QString dir = QFileInfo(m_app->settingsStore()->filePath()).absolutePath();
        return QFile::remove(dir) && QDir().rename(dir + QStringLiteral(".away"), dir);
    }
    // The settings file's bytes as they are on disk.
    Q_INVOKABLE QString settingsFileText() const
    {
        QFile file(m_app->settingsStore()->filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // One poll now, not waited for; SnmpModel announces when it is done.
    // Nothing happens while another poll runs.
    Q_INVOKABLE void poll() { m_app->snmpModel()->pollVlanMembership(); }
    Q_INVOKABLE bool polling() const { return m_app->snmpModel()->isPolling(); }

private:
    MyApp *m_app;
    QString m_dir;
    std::unique_ptr<TcpRecorder> m_recorder;
    std::unique_ptr<SnmpdAgent> m_agent;
};
