// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The site's numbering rules, in one place: transmitters on ports 1..txCount,
// the display with receiver number rxID on port txCount + rxID, source s in
// VLAN s + 1, which ports the front panel of a model has, what a switch
// address looks like, and how large the catalog may grow.
//
// The free functions are the rules themselves; SiteRules is their face for
// the screens, holding the port counts as stored by the last Save.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class SettingsStore;

namespace site {

constexpr int maxZones = 8;
constexpr int maxScenes = 32;

// What every Save says when its write failed.
inline const QString notSavedText = QStringLiteral("The setup was not saved: the settings file could not be written.");

// The stored port counts and switch model; a member is empty while its key
// is absent.
struct StoredCounts
{
    std::optional<qint64> txCount;
    std::optional<qint64> rxCount;
    std::optional<QString> model = std::nullopt;

    // From the store as it is in memory; nothing while it is not loaded.
    static StoredCounts read(const SettingsStore &store);
};

// The one port rule: the display with receiver number rxID is on port
// txCount + rxID, for rxID 1..rxCount and a port the stored model has (any
// port while no model is stored). Otherwise no port, and why not in words
// every face uses ("display 8 is beyond the 6 receivers stored: run Synch
// Switch or delete it").
struct PortOfDisplay
{
    std::optional<int> port;
    QString why; // when there is no port
};
PortOfDisplay portOfDisplay(const StoredCounts &counts, int rxID);
inline std::optional<int> displayPort(const StoredCounts &counts, int rxID)
{
    return portOfDisplay(counts, rxID).port;
}
// "first-last" over every receiver port, or nothing when the stored counts
// are absent, give an empty or inverted range, or run past the stored
// model's ports.
std::optional<QString> allDisplaysRange(const StoredCounts &counts);
// Whether a receiver port lies in the stored receiver range and on the
// stored model: the only ports a route may set.
bool isReceiverPort(const StoredCounts &counts, int port);

constexpr int vlanOfSource(int sourceID)
{
    return sourceID + 1;
}
constexpr int sourceOfVlan(int vlan)
{
    return vlan - 1;
}

// What a port carries in the base layout, by its VLAN text: VLAN 1 is the
// network, VLAN 2 a receiver on every port but port 1, anything else a
// transmitter.
enum class PortKind { Network, Transmitter, Receiver };
PortKind portKind(const QString &vlan, int port);

enum class FrontPanel { None, Ports8, Ports16, Ports24, Ports48 };
// The first pattern that matches at the start of the model text decides.
FrontPanel frontPanelForModel(const QString &model);
// Whether a model text is of a supported family: CBS250, CBS350 or C1200.
bool isCompatibleModel(const QString &model);
// Ports a poll asks for: 52, 28, 18, 10, or 1 for a model that is not supported.
int portCountForModel(const QString &model);

// Four decimal numbers 0-255 joined by single dots, no dot at the end, not
// beginning with 0; a two-digit part may begin with 0 ("01" is 1), a
// three-digit one may not. Nothing when the text is not such an address.
std::optional<QHostAddress> parseSwitchAddress(const QString &text);

// Whether Save may store the counts of the last complete poll. Empty when it
// may; otherwise one sentence for the administrator saying why not.
struct PollResult
{
    QString model; // the model text the poll was made for
    QStringList vlans; // one VLAN text per port asked
    int rxCount = 0;
    int txCount = 0;
    QList<bool> present; // per port asked; empty: every port present
};
QString countsProblem(const QString &detectedModel, const std::optional<PollResult> &poll);

// The layout the counting assumes, the one the switch has after a power
// cycle: port 1 in VLAN 2 (transmitter 1), every further transmitter in a
// VLAN of its own other than 1 and 2, then the receivers in VLAN 2, then
// only ports in VLAN 1. Once a display has been routed its port breaks it,
// and counts taken then would move every display after it.
struct LayoutCheck
{
    QList<int> outOfPlace; // switch ports, ascending
    QStringList notes; // one per port out of place: "port 5 is in VLAN 3, which port 2 has too"

    bool isBase() const { return outOfPlace.isEmpty(); }
    // One paragraph for the administrator: which ports, and what to do.
    QString problem() const;
};
LayoutCheck checkBaseLayout(const PollResult &poll);

// What new counts would do to the stored displays: each display whose port
// changes, with its port before (under the stored counts) and after.
struct NamedDisplay
{
    int rxID = 0;
    QString name;
};
struct DisplayMove
{
    int rxID = 0;
    QString name;
    std::optional<int> from;
    std::optional<int> to;
    int rxCount = 0; // the new receiver count, for "beyond the N receivers"

    // "Bar TV 1 (display 1) from port 5 to port 6"
    QString described() const;
};
QList<DisplayMove> displayMoves(const StoredCounts &stored, const StoredCounts &next,
                                const QList<NamedDisplay> &displays);
// The question Save asks before it stores counts that move displays.
QString movesQuestion(const QList<DisplayMove> &moves);

} // namespace site

class SiteRules : public QObject
{
    Q_OBJECT
    // The counts as stored by the last Save of the synchronisation screen;
    // 0 while absent (then has… is false).
    Q_PROPERTY(int txCount READ txCount NOTIFY changed)
    Q_PROPERTY(int rxCount READ rxCount NOTIFY changed)
    Q_PROPERTY(bool hasTxCount READ hasTxCount NOTIFY changed)
    // The switch model as stored by the last Save; "" while none is.
    Q_PROPERTY(QString storedModel READ storedModel NOTIFY changed)
    Q_PROPERTY(int maxZones READ maxZones CONSTANT)
    Q_PROPERTY(int maxScenes READ maxScenes CONSTANT)
public:
    explicit SiteRules(SettingsStore *store, QObject *parent = nullptr);

    int txCount() const { return int(m_counts.txCount.value_or(0)); }
    int rxCount() const { return int(m_counts.rxCount.value_or(0)); }
    bool hasTxCount() const { return m_counts.txCount.has_value(); }
    QString storedModel() const { return m_counts.model.value_or(QString()); }
    int maxZones() const { return site::maxZones; }
    int maxScenes() const { return site::maxScenes; }
    const site::StoredCounts &counts() const { return m_counts; }

    // Reads the stored counts again; announces a change when they differ.
    Q_INVOKABLE void refresh() { reload(); }
    QCoro::Task<> reload();

    // The port a display's labels show: txCount + rxID, the bare rxID while
    // no txCount is stored (txCount 0).
    int portLabel(int rxID) const { return txCount() + rxID; }
    // Why a display has no port under the stored counts and model (the
    // editor marks it), "" when it has one.
    Q_INVOKABLE QString portProblem(int rxID) const { return site::portOfDisplay(m_counts, rxID).why; }
    Q_INVOKABLE int vlanOfSource(int sourceID) const { return site::vlanOfSource(sourceID); }
    // Name of the front-panel view for a model text, "" when none fits.
    Q_INVOKABLE QString frontPanelView(const QString &model) const;
    Q_INVOKABLE bool isValidSwitchAddress(const QString &text) const;

    // The editors' limits against the stored counts.
    Q_INVOKABLE bool canAddZone(int zones) const { return zones < site::maxZones; }
    Q_INVOKABLE bool canAddScene(int scenes) const { return scenes < site::maxScenes; }
    Q_INVOKABLE bool canAddDisplay(int displays) const { return displays < rxCount(); }
    Q_INVOKABLE bool canAddSource(int sources) const { return sources < txCount(); }

Q_SIGNALS:
    void changed();

private:
    SettingsStore *m_store;
    site::StoredCounts m_counts;
};
