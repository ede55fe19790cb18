// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch_survey.h"
#include "switch_settings.h"

#include "catalog/stored_catalog.h"
#include "monitor/snmp_model.h"
#include "port_list_model.h"
#include "qml_singletons.h"
#include "store/settings_store.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

QVariantMap outcome(SwitchSurvey::SaveStep step, const QString &text = {})
{
    // Builds the {step, text} map that save and confirmSave resolve to; the step is passed as an
    // int so QML can compare it with the SaveStep values.
    return {{QStringLiteral("step"), int(step)}, {QStringLiteral("text"), text}};
}

QVariantMap refused(const QString &why)
{
    return outcome(SwitchSurvey::Refused, why);
}

bool sameCounts(const site::StoredCounts &a, const site::StoredCounts &b)
{
    // Equal only when tx, rx and model all match; each is compared as an optional, so two absent
    // values count as equal.
    return a.txCount == b.txCount && a.rxCount == b.rxCount && a.model == b.model;
}

QList<site::NamedDisplay> namedDisplays(const StoredCatalog &catalog)
{
    // Reduces the stored catalog to the rx ID and name of each display, which displayMoves uses to
    // name the displays that would move.
    QList<site::NamedDisplay> displays;
    for (const DisplayInfo &display : catalog.displays)
        displays.append({display.rxID, display.displayName});
    return displays;
}

} // namespace

SwitchSurvey::SwitchSurvey(SnmpModel *site, SiteRules *rules, SettingsStore *store, Installation *installation,
                           QObject *parent)
    : QObject(parent)
    , m_site(site)
    , m_rules(rules)
    , m_store(store)
    , m_installation(installation)
{
    // Only the survey's own model reads it; it is never the site's file.
    m_scratch = std::make_unique<SettingsStore>(m_scratchDir.filePath(QStringLiteral("survey.json")));
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, &SwitchSurvey::onTick);
    // Built here so that snmp and ports are never null, even before the first Submit.
    newCandidate();
}

SwitchSurvey::~SwitchSurvey() = default;

SwitchSurvey *SwitchSurvey::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().switchSurvey());
}

PortListModel *SwitchSurvey::ports() const
{
    return m_ports;
}

void SwitchSurvey::newCandidate()
{
    // A fresh model: nothing of the last candidate (lists, counts, what its
    // poll learnt of the switch) is shown or counted for this one.
    if (m_ports)
        m_ports->deleteLater();
    // deleteLater rather than delete: runPoll and freshPoll hold the old model through a QPointer
    // and see it vanish instead of touching freed memory.
    if (m_snmp)
        m_snmp->deleteLater();
    m_snmp = new SnmpModel(m_scratch.get(), m_installation, this);
    // Each candidate reads and writes the scratch store only, and it takes the site model's busy
    // period and poll interval.
    m_snmp->setPeriodsForTesting(m_site->busyPeriod(), m_site->pollInterval());
    if (m_sessionTimeout)
        m_snmp->setSessionTimeoutForTesting(*m_sessionTimeout);
    m_ports = new SwitchPorts(m_snmp, this);
}

void SwitchSurvey::detect(const QString &address)
{
    runDetection(address); // not awaited: the screen follows the model
}

QCoro::Task<> SwitchSurvey::runDetection(QString address)
{
    QPointer<SwitchSurvey> self(this);
    // Each Submit takes a new generation number. A detection that resumes after a later Submit or
    // a forget sees a different number and drops its result.
    const quint64 generation = ++m_generation;
    m_pending.reset();
    m_detectedModel.clear();
    m_pollTimer.stop();
    newCandidate();
    m_address = address;
    m_snmp->setSwitchAddress(address);
    // Visible to the survey's polls at once; the scratch file is never read back.
    m_scratch->writeText(SwitchSettings::addressKey.toString(), address);
    // Clears any model text that an earlier candidate left in the scratch store.
    m_scratch->remove(SwitchSettings::modelKey.toString());
    Q_EMIT candidateChanged();

    const QString model = co_await m_snmp->getModel(address);
    if (!self || generation != m_generation)
        co_return;
    m_detectedModel = model;
    // Polling starts only here, and only when a screen is watching and the detected text is a real
    // model (see updatePolling).
    updatePolling();
}

void SwitchSurvey::forget()
{
    // Bumping the generation also voids a detection or a save still in progress, so their late
    // results are dropped or refused.
    ++m_generation;
    m_pending.reset();
    m_detectedModel.clear();
    m_address.clear();
    m_pollTimer.stop();
    newCandidate();
    Q_EMIT candidateChanged();
}

void SwitchSurvey::watch()
{
    ++m_watchers;
    updatePolling();
}

void SwitchSurvey::unwatch()
{
    // Clamped at zero, so an unmatched unwatch cannot leave the count negative, where a later
    // watch would not start polling.
    m_watchers = std::max(0, m_watchers - 1);
    updatePolling();
}

void SwitchSurvey::updatePolling()
{
    // Example: one watcher and a detected model polls; an empty model or failureText stops the
    // timer, whatever the watcher count.
    const bool wanted = m_watchers > 0 && !m_detectedModel.isEmpty() && m_detectedModel != SnmpModel::failureText;
    if (!wanted) {
        m_pollTimer.stop();
        return;
    }
    // A running timer is left alone, so a second watcher does not trigger an extra immediate poll.
    if (m_pollTimer.isActive())
        return;
    m_pollTimer.start(m_site->pollInterval());
    onTick(); // the result view shows the ports as soon as it can
}

void SwitchSurvey::onTick()
{
    // A tick during a slow poll is dropped: the next one comes soon enough.
    if (!m_snmp->isPolling())
        runPoll();
}

QCoro::Task<bool> SwitchSurvey::runPoll()
{
    QPointer<SwitchSurvey> self(this);
    // The model is held by QPointer, because a Submit during the await replaces m_snmp and deletes
    // the old model later.
    QPointer<SnmpModel> snmp = m_snmp;
    // The flag stays false unless pollFinished reports ok before the poll coroutine returns. It is
    // shared because the connected lambda and the coroutine both hold it.
    auto complete = std::make_shared<bool>(false);
    const QMetaObject::Connection finished
        = connect(snmp, &SnmpModel::pollFinished, this, [complete](bool ok) { *complete = ok; });
    co_await snmp->pollVlanMembership();
    QObject::disconnect(finished);
    // freshPoll waits on this signal for a poll under way to end.
    if (self)
        Q_EMIT pollEnded();
    co_return *complete && !snmp.isNull();
}

QCoro::Task<std::optional<site::PollResult>> SwitchSurvey::freshPoll()
{
    QPointer<SwitchSurvey> self(this);
    QPointer<SnmpModel> snmp = m_snmp;
    // Only the survey polls its model, and each poll ends in its time.
    for (int i = 0; i < 4 && snmp && snmp->isPolling(); ++i)
        co_await qCoro(this, &SwitchSurvey::pollEnded, 30s);
    // Gives up if the survey is gone, if its model was replaced by a later Submit, or if the model
    // is still polling after the waits.
    if (!self || !snmp || snmp != m_snmp || snmp->isPolling())
        co_return std::nullopt;
    const bool complete = co_await runPoll();
    if (!self || !snmp || !complete)
        co_return std::nullopt;
    co_return snmp->lastCompletePoll();
}

QCoro::QmlTask SwitchSurvey::save()
{
    return saveCounts(false);
}

QCoro::QmlTask SwitchSurvey::confirmSave()
{
    return saveCounts(true);
}

QCoro::Task<QVariantMap> SwitchSurvey::saveCounts(bool confirming)
{
    QPointer<SwitchSurvey> self(this);
    // The generation is taken before any await, so a Submit during the fresh reading is caught
    // below.
    const quint64 generation = m_generation;
    if (m_address.isEmpty())
        co_return refused(QStringLiteral("No switch address has been submitted: press Exit and give one."));
    if (m_detectedModel.isEmpty() || m_detectedModel == SnmpModel::failureText)
        co_return refused(
            QStringLiteral("No supported switch was detected at %1, so there is nothing to save.").arg(m_address));
    // A confirmation without a pending question is refused before the switch is read.
    if (confirming && !m_pending)
        co_return refused(QStringLiteral("There is nothing to confirm: press Save again."));

    const std::optional<site::PollResult> poll = co_await freshPoll();
    // When the survey itself is gone, the task resolves to an empty map.
    if (!self)
        co_return {};
    if (generation != m_generation)
        co_return refused(QStringLiteral("Another switch address was submitted meanwhile; nothing was stored."));
    if (!poll) {
        const QString why = m_snmp->errorString();
        co_return refused(
            why.isEmpty()
                ? QStringLiteral("The switch could not be read completely; nothing was stored. Press Save again.")
                : QStringLiteral("The switch could not be read completely (%1); nothing was stored. Press Save "
                                 "again once it answers.")
                      .arg(why));
    }
    // Counts that countsProblem rejects also drop any pending question, so it cannot be confirmed
    // later.
    if (const QString problem = site::countsProblem(m_detectedModel, poll); !problem.isEmpty()) {
        m_pending.reset();
        co_return refused(problem);
    }

    const site::StoredCounts next{poll->txCount, poll->rxCount, m_detectedModel};
    // The settings store is obtained only after the switch has been read; a store that cannot be
    // loaded refuses with notSavedText.
    const bool ready = co_await m_store->obtain();
    if (!self)
        co_return {};
    if (!ready)
        co_return refused(site::notSavedText);
    if (confirming) {
        // What was asked about must still be what the switch shows.
        const bool asked = m_pending && sameCounts(*m_pending, next);
        m_pending.reset();
        if (!asked)
            co_return refused(QStringLiteral("The switch's ports changed after the question; nothing was stored. "
                                             "Press Save again to see which displays move now."));
    } else {
        const site::StoredCounts stored = site::StoredCounts::read(*m_store);
        // Unchanged counts skip displayMoves. Changed counts ask first only when some stored
        // display would move; otherwise they are saved straight away.
        const QList<site::DisplayMove> moves = sameCounts(stored, next)
            ? QList<site::DisplayMove>()
            : site::displayMoves(stored, next, namedDisplays(StoredCatalog::read(*m_store)));
        if (!moves.isEmpty()) {
            // Kept for confirmSave; nothing is stored until the answer comes.
            m_pending = next;
            co_return outcome(Confirm, site::movesQuestion(moves));
        }
    }

    const bool stored = co_await store(next);
    if (!self)
        co_return {};
    if (!stored)
        co_return refused(site::notSavedText);
    // After a successful store, forget drops the candidate and bumps the generation, so the next
    // result view starts empty.
    forget();
    co_return outcome(Saved);
}

QCoro::Task<bool> SwitchSurvey::store(site::StoredCounts next)
{
    QPointer<SwitchSurvey> self(this);
    // GCC 12 cannot take a braced list in an awaited call: built first.
    QList<std::pair<QString, QString>> switchTexts;
    // Address and model go in one writeTexts call, then rxCount, then txCount; the first failed
    // write stops the rest and resolves to false.
    switchTexts.append({SwitchSettings::addressKey.toString(), m_address});
    // A model that is absent is stored as empty text.
    switchTexts.append({SwitchSettings::modelKey.toString(), next.model.value_or(QString())});
    const bool texts = co_await m_store->writeTexts(std::move(switchTexts));
    if (!self || !texts)
        co_return false;
    const bool rx = co_await m_store->writeInt(QStringLiteral("rxCount"), *next.rxCount);
    if (!self || !rx)
        co_return false;
    const bool tx = co_await m_store->writeInt(QStringLiteral("txCount"), *next.txCount);
    if (!self || !tx)
        co_return false;
    // Reloaded only after all three writes have succeeded.
    co_await m_rules->reload(); // labels and limits follow the new counts
    if (!self)
        co_return false;
    // The program's poller reads the new address and model at once.
    m_site->pollSoon();
    co_return true;
}
