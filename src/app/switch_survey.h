// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "site/site_rules.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;
class PortListModel;
class SettingsStore;
class SiteRules;
class SnmpModel;
class Installation;

// The switch the synchronisation screen looks at (QML singleton
// "SwitchSurvey"): Submit detects the typed address here, on a model and a
// scratch settings store of its own, and the survey polls it while the
// screen shows the result. The stored address, model and counts change on
// Save only, so a typo never cuts the site off its switch, and the
// program's poller keeps reading the stored switch meanwhile.
class SwitchSurvey : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The candidate's model text, status, scanning flag and counts: what
    // the result view shows. A new object for every Submit.
    Q_PROPERTY(SnmpModel *snmp READ snmp NOTIFY candidateChanged)
    // Its ports, for the front panel.
    Q_PROPERTY(PortListModel *ports READ ports NOTIFY candidateChanged)
    // The submitted address; empty before the first Submit.
    Q_PROPERTY(QString address READ address NOTIFY candidateChanged)
public:
    // How a Save (or a confirmation) ended.
    enum SaveStep {
        Saved, // stored; the sheet may close
        Refused, // nothing stored; `text` says why
        Confirm, // stored displays would move; `text` asks
    };
    Q_ENUM(SaveStep)

    // `site` is the program's own model: its poller picks up a saved
    // address, and the survey takes its busy period and poll interval.
    SwitchSurvey(SnmpModel *site, SiteRules *rules, SettingsStore *store, Installation *installation,
                 QObject *parent = nullptr);
    ~SwitchSurvey() override;

    // The one made at start-up (QmlSingletons).
    static SwitchSurvey *create(QQmlEngine *, QJSEngine *);

    SnmpModel *snmp() const { return m_snmp; }
    PortListModel *ports() const;
    QString address() const { return m_address; }

    // Starts detecting the switch at `address` (not awaited); what was
    // surveyed before is dropped.
    Q_INVOKABLE void detect(const QString &address);

    // Drops the candidate: the next result view has nothing surveyed. Save
    // does this once the site holds what was surveyed.
    void forget();

    // Tests only: a shorter answer time-out for the candidate's sessions.
    void setSessionTimeoutForTesting(std::chrono::milliseconds timeout) { m_sessionTimeout = timeout; }

    // A screen showing the result: the candidate is polled while at least
    // one watches, from the moment the first does.
    Q_INVOKABLE void watch();
    Q_INVOKABLE void unwatch();

    // Save: reads the candidate afresh, checks the counts and, when stored
    // displays would move, asks first. Resolves to {step, text}.
    Q_INVOKABLE QCoro::QmlTask save();
    // The answer to Save's question: stores the counts asked about, only if
    // a fresh reading still gives them. Resolves to {step, text}.
    Q_INVOKABLE QCoro::QmlTask confirmSave();
    // The question was declined: nothing is kept for a later confirmation.
    Q_INVOKABLE void declineSave() { m_pending.reset(); }

    // A reading of the candidate made now: the poll under way is let end
    // first, its counts may predate the request. Empty when that poll did
    // not read every port.
    QCoro::Task<std::optional<site::PollResult>> freshPoll();

Q_SIGNALS:
    void candidateChanged();
    // One of the survey's polls has ended (and the model says it is no
    // longer polling).
    void pollEnded();

private:
    QCoro::Task<> runDetection(QString address);
    QCoro::Task<bool> runPoll();
    QCoro::Task<QVariantMap> saveCounts(bool confirming);
    QCoro::Task<bool> store(site::StoredCounts next);
    void newCandidate();
    void updatePolling();
    void onTick();

    SnmpModel *m_site;
    SiteRules *m_rules;
    SettingsStore *m_store;
    Installation *m_installation;

    QTemporaryDir m_scratchDir;
    std::unique_ptr<SettingsStore> m_scratch;
    SnmpModel *m_snmp = nullptr; // child; replaced by each Submit
    PortListModel *m_ports = nullptr; // follows m_snmp
    QString m_address;
    QString m_detectedModel; // empty until the detection ends
    quint64 m_generation = 0; // one per Submit: late results of an earlier one are dropped
    int m_watchers = 0;
    QTimer m_pollTimer;
    // The counts a question was asked about.
    std::optional<site::StoredCounts> m_pending;
    std::optional<std::chrono::milliseconds> m_sessionTimeout;
};
