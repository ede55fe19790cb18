// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/snmp_model.h"

#include "monitor/monitor_log.h"

#include "monitor/port_reads.h"

#include "monitor/request_lane.h"

#include "common/diagnostics.h"
#include "monitor/snmp/snmp_session.h"
#include "monitor/switch_objects.h"
#include "site/site_rules.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QHostAddress>
#include <QMetaEnum>
#include <QPointer>

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;

namespace {

using namespace port_reads;
using switch_objects::VlanObject;

// Clears the running flag however a poll ends, unless the model is gone,
// and starts the poll of a tick that came meanwhile.
struct PollingFlag
{
    QPointer<SnmpModel> model;
    bool *flag;
    bool *tickWhilePolling;
    ~PollingFlag()
    {
        if (!model)
            return;
        *flag = false;
        // At once: nobody sees a moment without a poll while one is due.
        if (std::exchange(*tickWhilePolling, false))
            model->pollVlanMembership();
    }
};

} // namespace

QString SnmpModel::notAnAddress(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("No switch address is stored")
                          : QStringLiteral("\u201C%1\u201D is not a switch address").arg(text);
}

QString SnmpModel::notALinkState(const QString &address, const QString &value)
{
    return QStringLiteral("The switch at %1 gave a port state that is not a number: %2").arg(address, value);
}

QString SnmpModel::failedRequest(const QString &address, bool answered, const QString &detail)
{
    if (!answered)
        return QStringLiteral("No answer from the switch at %1").arg(address);
    return QStringLiteral("The switch at %1 refused a request: %2").arg(address, detail);
}

SnmpModel::SnmpModel(SettingsStore *store, Installation *installation, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_installation(installation)
    , m_lane(std::make_shared<RequestLane>())
    , m_site(std::make_unique<SiteState>(store))
{ }

// Read-backs waiting for their turn end at once; a request out ends on its own.
SnmpModel::~SnmpModel()
{
    m_lane->close();
}

int SnmpModel::portCountForModel(const QString &model)
{
    return site::portCountForModel(model);
}

SnmpModel::Status SnmpModel::outcomeForModel(const QString &model)
{
    // A stored failure text stands for the failed detection that stored it.
    if (model == failureText)
        return Status::NoSwitch;
    return site::isCompatibleModel(model) ? Status::Found : Status::Unsupported;
}

void SnmpModel::settle(Status outcome, const QString &error)
{
    m_outcome = outcome;
    m_errorString = error;
    const QString name = QString::fromLatin1(QMetaEnum::fromType<Status>().valueToKey(int(outcome)));
    // Each outcome of a detection or poll (lumeno.monitor.debug).
    qCDebug(lcMonitor).noquote() << QStringLiteral("switch status: ") + name
            + (error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error));
}

std::optional<QHostAddress> SnmpModel::parseAddress(const QString &text)
{
    // The same rule as the address form, so that an address the form takes
    // is one a detection and a poll can reach.
    return site::parseSwitchAddress(text);
}

std::unique_ptr<snmp::Session> SnmpModel::openSession(const QHostAddress &address, QString *error) const
{
    QString why;
    auto session
        = snmp::Session::open(address, m_installation->snmpPort(), m_installation->snmpCommunity().toUtf8(), &why);
    if (!session) {
        diag::err(lcMonitor(), QStringLiteral("snmp: no session to %1: %2").arg(address.toString(), why));
        *error = QStringLiteral("No SNMP socket could be opened: ") + why;
        return nullptr;
    }
    if (m_sessionTimeout)
        session->setTimeout(*m_sessionTimeout);
    if (m_sessionDeadline)
        session->setDeadline(*m_sessionDeadline);
    return session;
}

QCoro::Task<QString> SnmpModel::getModel(const QString &address)
{
    // Copied before the first wait: the caller's text need not outlive it.
    const QString addressText = address;
    QPointer<SnmpModel> self(this);

    m_scanning = true;
    emit changed();
    // Never cancelled: every detection ends its busy period 20 s after it began.
    // A coarse timer may fire up to 5 % early; the busy period is at least 20 s.
    QTimer::singleShot(m_busyPeriod, Qt::PreciseTimer, this, [this] { stopSpinner(); });

    bool detected = false;
    QString why;
    std::unique_ptr<snmp::Session> session;
    if (const auto host = parseAddress(addressText)) {
        session = openSession(*host, &why);
        if (session) {
            const switch_objects::ModelReading answer = co_await switch_objects::readModel(session.get());
            if (!self)
                co_return QString(failureText);
            if (answer.ok) {
                m_switchModel = answer.model;
                // A model that did not reach the settings file counts as a
                // failed detection.
                const bool stored = co_await m_store->writeText(QStringLiteral("model"), m_switchModel);
                if (!self)
                    co_return QString(failureText);
                detected = stored;
                if (!stored)
                    why = QStringLiteral("The detected model %1 could not be written to the settings file")
                              .arg(m_switchModel);
            } else {
                why = answer.answered
                    ? QStringLiteral("The switch at %1 did not name its model: %2").arg(addressText, answer.error)
                    : failedRequest(addressText, false, answer.error);
            }
        }
    } else {
        why = addressText.isEmpty() ? QStringLiteral("No switch address was given") : notAnAddress(addressText);
    }
    session.reset();

    if (detected) {
        settle(outcomeForModel(m_switchModel));
        diag::outLine(QStringLiteral("model is ") + m_switchModel);
        emit changed();
        co_return QString(m_switchModel);
    }

    m_switchModel = failureText;
    settle(Status::NoSwitch, why);
    const bool stored = co_await m_store->writeText(QStringLiteral("model"), m_switchModel);
    Q_UNUSED(stored); // the file's failure is already logged by the store
    if (!self)
        co_return QString(failureText);
    diag::outLine(failureText);
    emit changed();
    co_return QString(failureText);
}

// Both announce, like every change of a property: the synchronisation screen
// shows the detection's result as soon as the busy period ends.
void SnmpModel::stopSpinner()
{
    m_scanning = false;
    emit changed();
}

void SnmpModel::setSwitchAddress(const QString &address)
{
    m_switchAddress = address;
    emit changed();
}

void SnmpModel::startPoll()
{
    // The poller runs once for the whole program; a second start would
    // double the polls.
    if (m_pollTimer.isActive())
        return;
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    m_pollTimer.setInterval(m_pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &SnmpModel::onTick);
    m_pollTimer.start();
}

void SnmpModel::onTick()
{
    // Never two polls at once, and never a period without one: a poll that
    // runs past the tick is followed by the next as soon as it ends.
    if (m_polling) {
        m_tickWhilePolling = true;
        return;
    }
    pollVlanMembership();
}

void SnmpModel::pollFailed(const QString &why)
{
    m_switchModel = failureText;
    m_listsComplete = false;
    settle(Status::NoSwitch, why);
    m_site->pollFailed();
    emit changed();
    emit pollFinished(false, {}, {}, {});
}

QCoro::Task<> SnmpModel::pollVlanMembership()
{
    // One poll at a time: a dead switch costs 10 s per request, far longer
    // than a tick, and two polls filling the same lists would mix them.
    if (m_polling)
        co_return;
    m_polling = true;
    m_lastVlanObject.clear();
    QPointer<SnmpModel> self(this);
    const PollingFlag running{self, &m_polling, &m_tickWhilePolling};

    const bool ready = co_await m_store->obtain();
    if (!self)
        co_return;
    Q_UNUSED(ready); // an unreadable store reads as absent keys
    m_switchAddress = m_store->readText(QStringLiteral("ip_mdf")).value_or(QString());
    m_switchModel = m_store->readText(QStringLiteral("model")).value_or(QString());

    const auto host = parseAddress(m_switchAddress);
    if (!host) {
        m_readBacks.clear();
        pollFailed(notAnAddress(m_switchAddress));
        co_return;
    }
    QString noSession;
    const std::unique_ptr<snmp::Session> session = openSession(*host, &noSession);
    if (!session) {
        m_readBacks.clear();
        pollFailed(noSession);
        co_return;
    }

    // The lists fill up here and replace the shown ones when the poll ends:
    // a screen drawn in the middle of a poll shows the last one whole.
    PortLists lists;
    int requests = 0; // the poll's GETs, read-backs in between not counted
    const auto publish = [&] {
        m_lastPollRequests = requests;
        // A port a read-back read after this poll did is shown as read then.
        for (auto it = m_readBacks.cbegin(); it != m_readBacks.cend(); ++it) {
            const qsizetype i = it.key() - 1;
            if (i < lists.vlans.size() && it->vlanTurn > lists.vlanTurns.at(i)) {
                lists.vlans[i] = it->vlan;
                lists.colors[i] = colorForVlan(it->vlan, it.key());
            }
            if (i < lists.links.size() && it->linkTurn > lists.linkTurns.at(i)) {
                lists.links[i] = it->linkState;
                lists.present[i] = it->linkState != switch_objects::kNotPresent;
            }
        }
        m_readBacks.clear();
        m_portVlans = std::move(lists.vlans);
        m_portColors = std::move(lists.colors);
        m_portLinkStates = std::move(lists.links);
        m_portPresent = std::move(lists.present);
    };
    const QString model = m_switchModel;
    const QList<int> indexes = switch_objects::interfaceIndexes(model);
    const int count = int(indexes.size());
    const QString key = switchKey(m_switchAddress, model);
    if (m_memory.switchKey != key) {
        m_memory = SwitchMemory();
        m_memory.switchKey = key;
    }
    if (std::exchange(m_memory.climbDue, false))
        m_memory.batching->climb();
    const VlanRules rules{m_memory.object.value_or(VlanObject::Lldp), m_memory.absentPorts};

    QList<std::optional<VlanObject>> gave;
    // Which object gave the VLANs read so far, for a report that must not
    // blame the VLAN object for a later read that failed.
    const auto noteVlanObject = [&] {
        const auto lldp = gave.count(VlanObject::Lldp);
        const auto qbridge = gave.count(VlanObject::QBridge);
        m_lastVlanObject = lldp == 0 && qbridge == 0
            ? QString()
            : switch_objects::vlanObjectName(lldp >= qbridge ? VlanObject::Lldp : VlanObject::QBridge);
    };
    // The VLANs a GET at a time, each GET's exceptions asked of the other
    // object before the next: a poll that fails keeps the VLANs read whole.
    for (int from = 0; from < count;) {
        const int size = qMin(batchingFor(key)->limit(), count - from);
        QList<int> ports;
        for (int port = from + 1; port <= from + size; ++port)
            ports.append(port);
        const QList<int> chunkIndexes = indexes.mid(from, size);
        const batched_get::Reading first
            = co_await batched_get::read(session.get(), m_lane, vlanOids(rules.first, chunkIndexes), batchingFor(key));
        if (!self)
            co_return;
        requests += first.requests;
        learn(key);
        if (!first.ok) {
            noteVlanObject();
            publish();
            pollFailed(failedRequest(m_switchAddress, first.answered, first.error));
            co_return;
        }
        const Vlans vlans
            = co_await settleVlans(session.get(), m_lane, ports, chunkIndexes, rules, first, batchingFor(key));
        if (!self)
            co_return;
        requests += vlans.requests;
        learn(key);
        if (!vlans.ok) {
            noteVlanObject();
            publish();
            pollFailed(failedRequest(m_switchAddress, vlans.answered, vlans.error));
            co_return;
        }
        for (int i = 0; i < size; ++i) {
            gave.append(vlans.gave.at(i));
            lists.vlans.append(vlans.texts.at(i));
            lists.colors.append(colorForVlan(vlans.texts.at(i), ports.at(i)));
            lists.vlanTurns.append(vlans.turns.at(i));
        }
        from += size;
    }
    noteVlanObject();

    const batched_get::Reading links
        = co_await batched_get::read(session.get(), m_lane, linkOids(indexes), batchingFor(key));
    if (!self)
        co_return;
    requests += links.requests;
    learn(key);
    for (qsizetype i = 0; i < links.values.size(); ++i) {
        const std::optional<int> state = linkState(links.values.at(i));
        if (!state) {
            publish();
            pollFailed(notALinkState(m_switchAddress, links.values.at(i).value));
            co_return;
        }
        lists.links.append(*state);
        lists.present.append(*state != switch_objects::kNotPresent);
        lists.linkTurns.append(links.turns.at(i));
    }
    if (!links.ok) {
        publish();
        pollFailed(failedRequest(m_switchAddress, links.answered, links.error));
        co_return;
    }
    publish();
    if (!m_portPresent.contains(true)) {
        pollFailed(QStringLiteral("The switch at %1 has none of the ports of a %2").arg(m_switchAddress, model));
        co_return;
    }
    rememberVlanObject(gave);
    m_listsComplete = true;
    m_memory.climbDue = true;
    recount();
    m_site->pollCompleted(m_portVlans, m_portLinkStates, m_portPresent);
    const Status outcome = outcomeForModel(m_switchModel);
    settle(outcome,
           outcome == Status::NoSwitch ? QStringLiteral("The last synchronisation found no supported switch")
                                       : QString());
    emit changed();
    emit pollFinished(true, m_portVlans, m_portLinkStates, m_portPresent);
}

void SnmpModel::recount()
{
    int presentCount = 0;
    int network = 0;
    int vlan2 = 0;
    for (qsizetype i = 0; i < m_portVlans.size(); ++i) {
        if (!m_portPresent.value(i))
            continue;
        ++presentCount;
        network += m_portVlans.at(i) == u"1"_s;
        vlan2 += m_portVlans.at(i) == u"2"_s;
    }
    m_networkCount = network;
    m_rxCount = vlan2 - 1;
    m_txCount = presentCount - network - vlan2 + 1;
    m_lastCompletePoll = site::PollResult{m_switchModel, m_portVlans, m_rxCount, m_txCount, m_portPresent};
}

void SnmpModel::rememberVlanObject(const QList<std::optional<VlanObject>> &gave)
{
    int lldp = 0;
    int qbridge = 0;
    QList<int> absent;
    for (qsizetype i = 0; i < gave.size(); ++i) {
        if (!m_portPresent.value(i)) {
            absent.append(int(i) + 1);
            continue;
        }
        lldp += gave.at(i) == VlanObject::Lldp;
        qbridge += gave.at(i) == VlanObject::QBridge;
    }
    m_memory.absentPorts = absent;
    if (lldp == 0 && qbridge == 0)
        m_memory.object.reset();
    else
        m_memory.object = lldp >= qbridge ? VlanObject::Lldp : VlanObject::QBridge;
}

QString SnmpModel::vlanObjectName() const
{
    return m_memory.object ? switch_objects::vlanObjectName(*m_memory.object) : QString();
}

QCoro::Task<QString> SnmpModel::saveTxRxCount()
{
    QPointer<SnmpModel> self(this);
    const bool ready = co_await m_store->obtain();
    if (!self)
        co_return QString();
    const QString detected = ready ? m_store->readText(QStringLiteral("model")).value_or(QString()) : QString();
    QString problem = site::countsProblem(detected, m_lastCompletePoll);
    if (!problem.isEmpty())
        co_return problem;
    // The counts of that poll, whatever polls run while the writes wait.
    const site::PollResult poll = *m_lastCompletePoll;
    const bool rxStored = co_await m_store->writeInt(QStringLiteral("rxCount"), poll.rxCount);
    if (!self)
        co_return QString();
    bool txStored = false;
    if (rxStored) {
        txStored = co_await m_store->writeInt(QStringLiteral("txCount"), poll.txCount);
        if (!self)
            co_return QString();
    }
    if (!txStored)
        co_return QString(site::notSavedText);
    co_return QString();
}
