// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the program knows about the switch: its model, address, the per-port
// VLAN, colour and link lists and the three port counts. Model detection
// (getModel) and the five-second port-state poller fill it.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "monitor/batched_get.h"
#include "monitor/switch_objects.h"
#include "site/site_rules.h"
#include "state/site_state.h"

#include <chrono>
#include <memory>
#include <optional>

class QHostAddress;
namespace snmp {
class Session;
struct GetResult;
} // namespace snmp

class SettingsStore;
class Installation;
class RequestLane;

class SnmpModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString switchModel READ switchModel NOTIFY changed)
    Q_PROPERTY(QString switchAddress READ switchAddress WRITE setSwitchAddress NOTIFY changed)
    Q_PROPERTY(QList<QString> portVlans READ portVlans NOTIFY changed)
    // Colour names: "black" (network), "orange" (transmitter), "blue" (receiver).
    Q_PROPERTY(QList<QString> portColors READ portColors NOTIFY changed)
    Q_PROPERTY(QList<int> portLinkStates READ portLinkStates NOTIFY changed)
    // False for a port the switch does not have: its link state answered
    // "no such object/instance" or notPresent. Counted nowhere.
    Q_PROPERTY(QList<bool> portPresent READ portPresent NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(int rxCount READ rxCount NOTIFY changed)
    Q_PROPERTY(int txCount READ txCount NOTIFY changed)
    Q_PROPERTY(int networkCount READ networkCount NOTIFY changed)
    // What screens decide on; switchModel is only shown.
    Q_PROPERTY(Status status READ status NOTIFY changed)
    // Why the last detection or poll failed, for people; empty otherwise.
    Q_PROPERTY(QString errorString READ errorString NOTIFY changed)
public:
    static inline const QString failureText = QStringLiteral("No Compatible Network Switch Found");

    // What the program knows about the switch: during a detection's busy
    // period Detecting, otherwise the outcome of the detection or poll that
    // ended last.
    enum class Status {
        Idle, // nothing has ended yet
        Detecting, // a detection's busy period (`scanning`)
        Found, // a switch of a supported family answered (or, for a
               // poll, is stored as detected)
        Unsupported, // the model text names no supported family
        NoSwitch, // no supported switch answered: switchModel holds the
                  // failure text, errorString says why when it is known
    };
    Q_ENUM(Status)

    SnmpModel(SettingsStore *store, Installation *installation, QObject *parent = nullptr);
    ~SnmpModel() override;

    QString switchModel() const { return m_switchModel; }
    QString switchAddress() const { return m_switchAddress; }
    // The synchronisation screen sets it right before it starts a detection.
    void setSwitchAddress(const QString &address);
    QStringList portVlans() const { return m_portVlans; }
    QStringList portColors() const { return m_portColors; }
    QList<int> portLinkStates() const { return m_portLinkStates; }
    QList<bool> portPresent() const { return m_portPresent; }
    bool scanning() const { return m_scanning; }
    int rxCount() const { return m_rxCount; }
    int txCount() const { return m_txCount; }
    int networkCount() const { return m_networkCount; }
    Status status() const { return m_scanning ? Status::Detecting : m_outcome; }
    QString errorString() const { return m_errorString; }

    // 52, 28, 18, 10 or 1 ports for a model text (site::portCountForModel).
    Q_INVOKABLE static int portCountForModel(const QString &model);

    // Detects the switch model at the address; always yields a text, the
    // failure text on any failure.
    QCoro::Task<QString> getModel(const QString &address);
    Q_INVOKABLE void stopSpinner();

    // Starts the five-second poll timer once; later calls do nothing. A tick
    // that comes while a poll is still running is not lost: the next poll
    // starts as soon as that one ends.
    Q_INVOKABLE void startPoll();
    // A poll now, or as soon as the one under way ends: the synchronisation
    // screen's Save has stored another switch.
    void pollSoon() { onTick(); }
    // One poll. A call while another poll runs returns at once and touches
    // nothing, so the lists and counts only ever hold one poll's answers.
    QCoro::Task<> pollVlanMembership();
    bool isPolling() const { return m_polling; }
    // Read-backs under way (each holds its own session until it ends).
    bool isReadingBack() const { return m_readBacksRunning > 0; }
    // A tick came while a poll ran: the next poll starts when it ends.
    bool isPollDue() const { return m_tickWhilePolling; }
    // The GETs the last poll sent (resends not counted), and the most
    // objects a GET to its switch carries now (the installation's setting,
    // less where the switch's answers asked for less).
    int lastPollRequests() const { return m_lastPollRequests; }
    int objectsPerGet() const { return batchingFor(m_memory.switchKey)->limit(); }
    // A switch that gives no answer at all to a GET of too many objects:
    // the size it left unanswered and the size it was then asked and
    // answered, kept for the run. Both 0 until that happens.
    struct ObjectsAnswered
    {
        int unanswered = 0;
        int answered = 0;
    };
    ObjectsAnswered objectsAnswered() const;

    // The VLAN and link state of some switch ports, read now (a route's
    // read-back): as few GETs as the switch takes, each in its turn behind
    // the request a running poll has out, by the same rules as a poll. A
    // complete reading also goes into the per-port lists and counts, and
    // announces a change. Never throws.
    struct PortReading
    {
        bool ok = false;
        QString error; // why not, when not ok
        // One entry per port asked, in the order asked.
        QStringList vlans;
        QList<int> linkStates;
        QList<bool> present;
    };
    QCoro::Task<PortReading> readPorts(QList<int> ports);
    // The object that gave the VLANs of the last complete poll of this
    // switch ("lldpXdot1LocPortVlanId" or "dot1qPvid"), empty before one.
    QString vlanObjectName() const;
    // The VLAN object that gave the most of the last poll's VLAN reads,
    // also when the poll failed after them; empty when none gave a value.
    QString lastVlanObjectName() const { return m_lastVlanObject; }
    // Save of the synchronisation screen: stores rxCount, then txCount, of
    // the last complete poll, each write awaited, but only when they describe
    // a site (site::countsProblem). Yields "" once both are stored, else one
    // sentence saying why nothing or not everything was stored.
    QCoro::Task<QString> saveTxRxCount();
    // What every face shows: the readings of complete polls and read-backs,
    // whether the switch answers. A failed poll changes no reading there.
    SiteState *siteState() const { return m_site.get(); }

    // The last poll that read every port, kept when later polls fail.
    const std::optional<site::PollResult> &lastCompletePoll() const { return m_lastCompletePoll; }

    // Tests only: a shorter answer time-out for the sessions that detections
    // and polls open. The program never calls it and keeps the 5 s default.
    void setSessionTimeoutForTesting(std::chrono::milliseconds timeout) { m_sessionTimeout = timeout; }
    // No request of a detection or poll waits past this time (snmp::Session::
    // setDeadline): check-switch must end in its time whatever the switch does.
    void setSessionDeadline(std::chrono::steady_clock::time_point deadline) { m_sessionDeadline = deadline; }
    // Tests only: a shorter busy period of a detection and poll interval.
    // A poller that runs already ticks at the new interval from now on.
    void setPeriodsForTesting(std::chrono::milliseconds busyPeriod, std::chrono::milliseconds pollInterval)
    {
        m_busyPeriod = busyPeriod;
        m_pollInterval = pollInterval;
        if (m_pollTimer.isActive())
            m_pollTimer.setInterval(m_pollInterval);
    }

    // A detection keeps `scanning` this long; the poller ticks this often.
    static constexpr std::chrono::milliseconds defaultBusyPeriod{20000};
    static constexpr std::chrono::milliseconds defaultPollInterval{5000};
    std::chrono::milliseconds busyPeriod() const { return m_busyPeriod; }
    std::chrono::milliseconds pollInterval() const { return m_pollInterval; }

Q_SIGNALS:
    void changed();
    // Every poll's end, after changed(): a complete poll with its per-port
    // lists (entry port - 1 for switch port `port`), a failed one with none.
    void pollFinished(bool complete, const QStringList &vlans, const QList<int> &linkStates,
                      const QList<bool> &present);

private:
    // The address form's rule (site::parseSwitchAddress).
    static std::optional<QHostAddress> parseAddress(const QString &text);
    static QString notAnAddress(const QString &text);
    // Why a GET of the switch at `address` failed, for people.
    static QString failedRequest(const QString &address, bool answered, const QString &detail);
    // Why a port state the switch gave cannot be read, for people.
    static QString notALinkState(const QString &address, const QString &value);
    std::unique_ptr<snmp::Session> openSession(const QHostAddress &address, QString *error) const;
    // Records how a detection or poll ended; the caller announces it.
    void settle(Status outcome, const QString &error = QString());
    static Status outcomeForModel(const QString &model);
    void pollFailed(const QString &why);
    void onTick();
    // What the program learnt of one switch (address, SNMP port and model):
    // which VLAN object answers, so that a normal poll asks one object per
    // port, and how many objects a GET to it may carry. Found afresh when the
    // switch or its answers change.
    struct SwitchMemory
    {
        QString switchKey;
        std::optional<switch_objects::VlanObject> object;
        QList<int> absentPorts;
        // Shared with the readings under way, which update it.
        std::shared_ptr<batched_get::Batching> batching = std::make_shared<batched_get::Batching>();
        // The number of objects per GET said on standard error.
        int silenceCapSaid = batched_get::kMaxObjectsPerGet;
        bool oneAtATimeSaid = false;
        // The last poll was complete: the next climbs back after tooBig.
        bool climbDue = false;
    };
    QString switchKey(const QString &address, const QString &model) const;
    // The batching of the switch `key` (a fresh one for a switch the poll
    // does not know), with the installation's setting.
    std::shared_ptr<batched_get::Batching> batchingFor(const QString &key) const;
    // Says once what a reading taught of the switch `key`.
    void learn(const QString &key);
    void rememberVlanObject(const QList<std::optional<switch_objects::VlanObject>> &gave);
    // A port as a read-back read it, newer than the lists of a poll that read
    // the port in an earlier turn.
    struct ReadBack
    {
        QString vlan;
        quint64 vlanTurn = 0;
        int linkState = 0;
        quint64 linkTurn = 0;
    };
    void recount();

    SettingsStore *m_store;
    Installation *m_installation;
    QTimer m_pollTimer;
    bool m_tickWhilePolling = false;
    int m_lastPollRequests = 0;
    std::shared_ptr<RequestLane> m_lane;
    QHash<int, ReadBack> m_readBacks; // by port, since the running poll began

    QString m_switchModel;
    QString m_switchAddress;
    QStringList m_portVlans;
    QStringList m_portColors;
    QList<int> m_portLinkStates;
    QList<bool> m_portPresent;
    bool m_scanning = false;
    int m_rxCount = 0;
    int m_txCount = 0;
    int m_networkCount = 0;
    Status m_outcome = Status::Idle;
    QString m_errorString;
    bool m_polling = false;
    // The lists hold a complete poll's answers (a failed poll leaves them
    // empty or partial, for the synchronisation screen only).
    bool m_listsComplete = false;
    std::unique_ptr<SiteState> m_site;
    int m_readBacksRunning = 0;
    // The last poll that read every port, as the count check needs it.
    std::optional<site::PollResult> m_lastCompletePoll;
    std::optional<std::chrono::milliseconds> m_sessionTimeout;
    std::optional<std::chrono::steady_clock::time_point> m_sessionDeadline;
    std::chrono::milliseconds m_busyPeriod = defaultBusyPeriod;
    std::chrono::milliseconds m_pollInterval = defaultPollInterval;
    SwitchMemory m_memory;
    QString m_lastVlanObject;
};
