// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "site/site_rules.h"
#include "site/site_log.h"

#include "common/wording.h"
#include "store/settings_store.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace site {

StoredCounts StoredCounts::read(const SettingsStore &store)
{
    if (!store.isReady())
        return {};
    return {store.readInt(QStringLiteral("txCount")), store.readInt(QStringLiteral("rxCount"))};
}

namespace {

// Port numbers are small; a hand-edited file must not wrap an int.
constexpr qint64 kMaxPort = 100000;

bool usableTxCount(const std::optional<qint64> &tx)
{
    return tx && *tx >= 0 && *tx <= kMaxPort;
}

} // namespace

std::optional<int> displayPort(const StoredCounts &counts, int rxID)
{
    if (!usableTxCount(counts.txCount) || rxID < 1 || rxID > kMaxPort)
        return std::nullopt;
    return int(*counts.txCount) + rxID;
}

std::optional<QString> allDisplaysRange(const StoredCounts &counts)
{
    if (!usableTxCount(counts.txCount) || !counts.rxCount || *counts.rxCount < 1 || *counts.rxCount > kMaxPort)
        return std::nullopt;
    const qint64 first = *counts.txCount + 1;
    const qint64 last = *counts.txCount + *counts.rxCount;
    return QStringLiteral("%1-%2").arg(first).arg(last);
}

FrontPanel frontPanelForModel(const QString &model)
{
    // "[2,3]" is kept as written: the class also admits a comma.
    static const QRegularExpression p48(QStringLiteral("^(CBS[2,3]50-48|C1200-48)"));
    static const QRegularExpression p24(QStringLiteral("^(CBS[2,3]50-24|C1200-24)"));
    static const QRegularExpression p16(QStringLiteral("^(CBS[2,3]50-16|C1200-16)"));
    static const QRegularExpression p8(QStringLiteral("^(CBS[2,3]50-8|C1200-8)"));
    if (p48.match(model).hasMatch())
        return FrontPanel::Ports48;
    if (p24.match(model).hasMatch())
        return FrontPanel::Ports24;
    if (p16.match(model).hasMatch())
        return FrontPanel::Ports16;
    if (p8.match(model).hasMatch())
        return FrontPanel::Ports8;
    return FrontPanel::None;
}

bool isCompatibleModel(const QString &model)
{
    static const QRegularExpression compatible(QStringLiteral("^(CBS[2,3]50|C1200)"));
    return compatible.match(model).hasMatch();
}

int portCountForModel(const QString &model)
{
    if (!isCompatibleModel(model))
        return 1;
    if (model.contains(u"48"_s))
        return 52;
    if (model.contains(u"24"_s))
        return 28;
    if (model.contains(u"16"_s))
        return 18;
    if (model.contains(u"8"_s))
        return 10;
    return 1;
}

std::optional<QHostAddress> parseSwitchAddress(const QString &text)
{
    // The form's pattern, with \z where the form's engine has `$`: that one
    // matches only at the very end, so "1.2.3.4\n" is refused by both.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?!0)(?!.*\.\z)((1?\d?\d|25[0-5]|2[0-4]\d)(\.|\z)){4}\z)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // Each part is read as decimal: "01" is 1, never octal.
    quint32 ip = 0;
    for (const QString &part : text.split(u'.')) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || value > 255)
            return std::nullopt;
        ip = (ip << 8) | value;
    }
    return QHostAddress(ip);
}

PortKind portKind(const QString &vlan, int port)
{
    if (vlan == u"1"_s)
        return PortKind::Network;
    if (vlan == u"2"_s && port != 1)
        return PortKind::Receiver;
    return PortKind::Transmitter;
}

QString countsProblem(const QString &detectedModel, const std::optional<PollResult> &poll)
{
    if (!poll || poll->model != detectedModel || poll->vlans.size() != portCountForModel(detectedModel))
        return QStringLiteral("The switch has not been read completely yet; wait a few seconds and press Save again.");
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    for (qsizetype i = 0; i < poll->vlans.size(); ++i) {
        // A port the switch does not have has no VLAN to report.
        const bool absent = i < poll->present.size() && !poll->present[i];
        if (!absent && !decimal.match(poll->vlans[i]).hasMatch())
            return QStringLiteral("Port %1 did not report a VLAN number, so the ports cannot be counted.").arg(i + 1);
    }
    if (poll->rxCount < 1)
        return QStringLiteral("No receiver was found: no port other than transmitter 1's is in VLAN 2.");
    if (poll->txCount < 1)
        return QStringLiteral("No transmitter was found on the switch.");
    if (poll->txCount + poll->rxCount > portCountForModel(detectedModel))
        return QStringLiteral("The counted ports (%1, %2) are more than the switch has.")
            .arg(wording::count(poll->txCount, QStringLiteral("transmitter"), QStringLiteral("transmitters")),
                 wording::count(poll->rxCount, QStringLiteral("receiver"), QStringLiteral("receivers")));
    return {};
}

} // namespace site

SiteRules::SiteRules(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{ }

QCoro::Task<> SiteRules::reload()
{
    QPointer<SiteRules> self(this);
    const bool ready = co_await m_store->obtain();
    if (!self)
        co_return;
    Q_UNUSED(ready); // a store that cannot be loaded reads as no counts
    const site::StoredCounts counts = site::StoredCounts::read(*m_store);
    // Every button and card refreshes when it is made; only news is announced,
    // so a grid of them does not redraw itself while it is being built.
    if (counts.txCount == m_counts.txCount && counts.rxCount == m_counts.rxCount)
        co_return;
    m_counts = counts;
    qCDebug(lcSite) << "stored counts: tx" << counts.txCount.value_or(-1) << "rx" << counts.rxCount.value_or(-1);
    Q_EMIT changed();
}

QString SiteRules::frontPanelView(const QString &model) const
{
    switch (site::frontPanelForModel(model)) {
    case site::FrontPanel::Ports48:
        return QStringLiteral("CBS_250_350_48port");
    case site::FrontPanel::Ports24:
        return QStringLiteral("CBS_250_350_24port");
    case site::FrontPanel::Ports16:
        return QStringLiteral("CBS_250_350_16port");
    case site::FrontPanel::Ports8:
        return QStringLiteral("CBS_250_350_8port");
    case site::FrontPanel::None:
        break;
    }
    return {};
}

bool SiteRules::isValidSwitchAddress(const QString &text) const
{
    return site::parseSwitchAddress(text).has_value();
}
