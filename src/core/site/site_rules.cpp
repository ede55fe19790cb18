// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "site/site_rules.h"
#include "site/site_log.h"

#include "common/wording.h"
#include "store/settings_store.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace site {

StoredCounts StoredCounts::read(const SettingsStore &store)
{
    // A store that is not yet loaded leaves all three members empty, and the rules below read that
    // as no stored counts.
    if (!store.isReady())
        return {};
    return {store.readInt(QStringLiteral("txCount")), store.readInt(QStringLiteral("rxCount")),
            store.readText(QStringLiteral("model"))};
}

namespace {

// Port numbers are small; a hand-edited file must not wrap an int.
constexpr qint64 kMaxPort = 100000;

// A count outside 0..kMaxPort counts as absent, so the later int(*txCount) + rxID cannot wrap. A
// hand-edited txCount of 5000000000 is refused here.
bool usableTxCount(const std::optional<qint64> &tx)
{
    return tx && *tx >= 0 && *tx <= kMaxPort;
}

} // namespace

namespace {

// The same bound, applied to the receiver count.
bool usableRxCount(const std::optional<qint64> &rx)
{
    return rx && *rx >= 0 && *rx <= kMaxPort;
}

// The stored model as a text may show it: a switch gave it.
QString modelShown(const QString &model)
{
    // Caps model text that came from a switch at 64 characters before it goes into a message.
    return model.left(64);
}

} // namespace

PortOfDisplay portOfDisplay(const StoredCounts &counts, int rxID)
{
    // The checks run in a fixed order, and the first failure gives the message: transmitter count,
    // receiver count, the rxID range, then the stored model.
    if (!usableTxCount(counts.txCount))
        return {std::nullopt,
                QStringLiteral("no transmitter count is stored, so the display's port is unknown "
                               "(synchronise the switch and Save)")};
    if (!usableRxCount(counts.rxCount))
        return {std::nullopt,
                QStringLiteral("no receiver count is stored, so the display's port is unknown "
                               "(synchronise the switch and Save)")};
    if (rxID < 1)
        return {std::nullopt, QStringLiteral("display %1 has no receiver number: delete it").arg(rxID)};
    // rxID must lie in 1..rxCount, so a stored rxCount of 0 refuses every display here.
    if (rxID > *counts.rxCount)
        return {std::nullopt,
                QStringLiteral("display %1 is beyond the %2 stored: run Synch Switch or delete it")
                    .arg(QString::number(rxID),
                         wording::count(*counts.rxCount, QStringLiteral("receiver"), QStringLiteral("receivers")))};
    // Both counts are bounded by kMaxPort and rxID by rxCount, so the sum stays well inside an
    // int. For example, txCount 4 and rxID 2 give port 6.
    const int port = int(*counts.txCount) + rxID;
    // With no model stored, or an empty one, any port passes. A stored model must be of a
    // supported family and must have the port.
    if (counts.model && !counts.model->isEmpty()) {
        if (!isCompatibleModel(*counts.model))
            return {std::nullopt,
                    QStringLiteral("the stored switch model \"%1\" is not a supported switch: run Synch Switch")
                        .arg(modelShown(*counts.model))};
        // Compares against the polled port count, not the front panel. A CBS350-24 gives 28, so
        // port 28 passes and port 29 does not.
        if (port > portCountForModel(*counts.model))
            return {std::nullopt,
                    QStringLiteral("display %1 is on port %2, which the %3 does not have: run Synch "
                                   "Switch or delete it")
                        .arg(QString::number(rxID), QString::number(port), modelShown(*counts.model))};
    }
    return {port, {}};
}

bool isReceiverPort(const StoredCounts &counts, int port)
{
    // Ports 1..txCount are transmitters. A higher port is turned back into its rxID and given
    // every display check, so routes keep the same range and model limit. For example, txCount 4
    // and port 9 give rxID 5.
    if (!usableTxCount(counts.txCount) || port <= *counts.txCount)
        return false;
    return portOfDisplay(counts, port - int(*counts.txCount)).port.has_value();
}

std::optional<QString> allDisplaysRange(const StoredCounts &counts)
{
    // An rxCount of 0 gives no range. Only the last receiver's port is checked against the model,
    // since ports rise with rxID and every earlier one lies below it.
    if (!usableTxCount(counts.txCount) || !usableRxCount(counts.rxCount) || *counts.rxCount < 1)
        return std::nullopt;
    // Its last port must be one the model has, as every display's.
    if (!portOfDisplay(counts, int(*counts.rxCount)).port)
        return std::nullopt;
    // For example, txCount 4 and rxCount 6 give "5-10".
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
    // Matching is case-sensitive and anchored only at the start, so text after the port count
    // still matches: "CBS350-24FP-4X" gives Ports24.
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
    // Anchored only at the start and case-sensitive: "CBS350-8T" passes, while "cbs350" and "
    // CBS350" do not.
    static const QRegularExpression compatible(QStringLiteral("^(CBS[2,3]50|C1200)"));
    return compatible.match(model).hasMatch();
}

int portCountForModel(const QString &model)
{
    if (!isCompatibleModel(model))
        return 1;
    // Checked by substring anywhere in the text, larger counts first. "48" is tested before "8",
    // since "CBS350-48" also contains "8". A supported text that contains none of these numbers
    // gets 1.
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
    // The pattern decides the shape, and the loop below builds the address from the parts.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // Each part is read as decimal: "01" is 1, never octal.
    quint32 ip = 0;
    for (const QString &part : text.split(u'.')) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        // The pattern already limits each part to 0-255; this check repeats the limit for the
        // conversion.
        if (!ok || value > 255)
            return std::nullopt;
        ip = (ip << 8) | value;
    }
    return QHostAddress(ip);
}

PortKind portKind(const QString &vlan, int port)
{
    // Only the exact texts "1" and "2" count. Port 1 in VLAN 2, and any other text including an
    // empty one, gives Transmitter.
    if (vlan == u"1"_s)
        return PortKind::Network;
    if (vlan == u"2"_s && port != 1)
        return PortKind::Receiver;
    return PortKind::Transmitter;
}

QString countsProblem(const QString &detectedModel, const std::optional<PollResult> &poll)
{
    // A poll is complete only if it was made for the same model and holds one VLAN per port that
    // model asks for. For example, a CBS350-24 poll needs 28 entries.
    if (!poll || poll->model != detectedModel || poll->vlans.size() != portCountForModel(detectedModel))
        return QStringLiteral("The switch has not been read completely yet; wait a few seconds and press Save again.");
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    for (qsizetype i = 0; i < poll->vlans.size(); ++i) {
        // A port the switch does not have has no VLAN to report.
        const bool absent = i < poll->present.size() && !poll->present[i];
        // Only decimal text passes, so "", "-1" or "2a" stop the count, naming port i + 1.
        if (!absent && !decimal.match(poll->vlans[i]).hasMatch())
            return QStringLiteral("Port %1 did not report a VLAN number, so the ports cannot be counted.").arg(i + 1);
    }
    // A switch with every port in VLAN 1 has no layout to put back: it is
    // not set up for the site at all.
    const bool flat
        = std::all_of(poll->vlans.cbegin(), poll->vlans.cend(), [](const QString &v) { return v == u"1"_s; });
    // A switch with every port in VLAN 1 skips the layout check and goes on to the count checks
    // below.
    if (const LayoutCheck layout = checkBaseLayout(*poll); !layout.isBase() && !flat)
        return layout.problem();
    // These use the counts the poll itself computed; nothing is recounted here. They check
    // receivers, then transmitters, then their sum against the model's port count.
    if (poll->rxCount < 1)
        return QStringLiteral("No receiver was found: no port other than transmitter 1's is in VLAN 2.");
    if (poll->txCount < 1)
        return QStringLiteral("No transmitter was found on the switch.");
    // For example, a CBS250-8 (10 ports) refuses 4 transmitters plus 7 receivers, since 11 > 10.
    if (poll->txCount + poll->rxCount > portCountForModel(detectedModel))
        return QStringLiteral("The counted ports (%1, %2) are more than the switch has.")
            .arg(wording::count(poll->txCount, QStringLiteral("transmitter"), QStringLiteral("transmitters")),
                 wording::count(poll->rxCount, QStringLiteral("receiver"), QStringLiteral("receivers")));
    return {};
}

LayoutCheck checkBaseLayout(const PollResult &poll)
{
    // The ports are walked once through three runs that only move forward: transmitters until the
    // first VLAN 2 or VLAN 1, receivers until the first VLAN 1, then the rest. A port out of place
    // is noted and does not change the run.
    enum class Run { Transmitters, Receivers, Rest };
    LayoutCheck check;
    Run run = Run::Transmitters;
    // Keeps the first port of each transmitter VLAN, so a repeat can name the port that has it.
    QHash<QString, int> transmitterVlans; // VLAN text -> the first port in it
    const auto outOfPlace = [&](int port, const QString &note) {
        check.outOfPlace.append(port);
        check.notes.append(note);
    };
    for (qsizetype i = 0; i < poll.vlans.size(); ++i) {
        // An absent port neither ends a run nor counts as out of place. Port numbers still come
        // from the position, so the numbering keeps the gap.
        if (i < poll.present.size() && !poll.present[i])
            continue; // a port the unit does not have
        const int port = int(i) + 1;
        const QString &vlan = poll.vlans[i];
        // Port 1 is checked on its own and never moves the run, so the transmitter run starts at
        // port 2.
        if (port == 1) {
            if (vlan != u"2"_s)
                outOfPlace(port, QStringLiteral("port 1 is in VLAN %1, not in VLAN 2 as transmitter 1").arg(vlan));
            continue;
        }
        if (run == Run::Transmitters) {
            // For example, VLANs 2,3,4,2,2,1,1 give transmitters on ports 1-3, receivers on 4-5
            // and the rest on 6-7, with nothing out of place. With 2,3,3,2, port 3 is noted as
            // sharing VLAN 3 with port 2.
            if (vlan == u"2"_s) {
                run = Run::Receivers;
            } else if (vlan == u"1"_s) {
                // A VLAN 1 port straight after the transmitters skips the receiver run, so any
                // later VLAN 2 port is noted as out of place.
                run = Run::Rest;
            } else if (const auto first = transmitterVlans.constFind(vlan); first != transmitterVlans.cend()) {
                outOfPlace(port,
                           QStringLiteral("port %1 is in VLAN %2, which port %3 has too")
                               .arg(QString::number(port), vlan, QString::number(*first)));
            } else {
                transmitterVlans.insert(vlan, port);
            }
        } else if (run == Run::Receivers) {
            if (vlan == u"1"_s)
                run = Run::Rest;
            else if (vlan != u"2"_s)
                outOfPlace(port,
                           QStringLiteral("port %1 is in VLAN %2 among the receivers in VLAN 2")
                               .arg(QString::number(port), vlan));
        } else if (vlan != u"1"_s) {
            outOfPlace(port,
                       QStringLiteral("port %1 is in VLAN %2 after the receivers, where every port is in VLAN 1")
                           .arg(QString::number(port), vlan));
        }
    }
    return check;
}

QString LayoutCheck::problem() const
{
    if (isBase())
        return {};
    // At most six notes are shown and the rest are only counted: nine notes show six, then a count
    // of three more.
    constexpr qsizetype kShown = 6;
    QStringList shown = notes.mid(0, kShown);
    if (notes.size() > kShown)
        shown.append(wording::count(notes.size() - kShown, QStringLiteral("more port"), QStringLiteral("more ports")));
    return QStringLiteral("The switch is not in the layout it has after a power cycle, so its ports cannot be "
                          "counted: %1. Re-power the switch, or put those ports back (receivers in VLAN 2, unused "
                          "ports in VLAN 1), then Save again.")
        .arg(shown.join(QStringLiteral("; ")));
}

QString DisplayMove::described() const
{
    const QString who = QStringLiteral("%1 (display %2)").arg(name, QString::number(rxID));
    if (from && to)
        return QStringLiteral("%1 from port %2 to port %3").arg(who, QString::number(*from), QString::number(*to));
    if (to)
        return QStringLiteral("%1 to port %2").arg(who, QString::number(*to));
    // For moves made by displayMoves, from is set here: a move is added only when from and to
    // differ, so both cannot be empty.
    return QStringLiteral("%1 from port %2 to none: it is beyond the %3")
        .arg(who, QString::number(from.value_or(0)),
             wording::count(rxCount, QStringLiteral("receiver"), QStringLiteral("receivers")));
}

QList<DisplayMove> displayMoves(const StoredCounts &stored, const StoredCounts &next,
                                const QList<NamedDisplay> &displays)
{
    QList<DisplayMove> moves;
    // Nothing moves on a site that never stored its counts.
    if (!stored.txCount && !stored.rxCount)
        return moves;
    for (const NamedDisplay &display : displays) {
        const std::optional<int> from = displayPort(stored, display.rxID);
        const std::optional<int> to = displayPort(next, display.rxID);
        // The optionals compare equal when both are empty or hold the same port, so a display that
        // gains or loses a port counts as a move.
        if (from != to)
            moves.append({display.rxID, display.name, from, to, int(next.rxCount.value_or(0))});
    }
    return moves;
}

QString movesQuestion(const QList<DisplayMove> &moves)
{
    QStringList items;
    for (const DisplayMove &move : moves)
        items.append(move.described());
    return QStringLiteral("Saving these counts moves %1: %2. Routes then set those ports. Save anyway?")
        .arg(wording::count(moves.size(), QStringLiteral("display"), QStringLiteral("displays")),
             items.join(QStringLiteral("; ")));
}

} // namespace site

SiteRules::SiteRules(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{ }

QCoro::Task<> SiteRules::reload()
{
    // The QPointer tells whether this object was deleted while the coroutine waited on the store.
    // After the await, only self shows that m_store and m_counts may still be used.
    QPointer<SiteRules> self(this);
    const bool ready = co_await m_store->obtain();
    if (!self)
        co_return;
    Q_UNUSED(ready); // a store that cannot be loaded reads as no counts
    const site::StoredCounts counts = site::StoredCounts::read(*m_store);
    // Every button and card refreshes when it is made; only news is announced,
    // so a grid of them does not redraw itself while it is being built.
    if (counts.txCount == m_counts.txCount && counts.rxCount == m_counts.rxCount && counts.model == m_counts.model)
        co_return;
    // Reached only when at least one of the three members differs, so a change of model alone also
    // emits changed.
    m_counts = counts;
    // -1 in the log stands for an absent count.
    qCDebug(lcSite) << "stored counts: tx" << counts.txCount.value_or(-1) << "rx" << counts.rxCount.value_or(-1);
    Q_EMIT changed();
}

QString SiteRules::frontPanelView(const QString &model) const
{
    // C1200 models map to the same view names as the CBS families of equal size. FrontPanel::None,
    // and any unmatched text, gives the empty string.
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
