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

// The stored port counts; a member is empty while its key is absent.
struct StoredCounts
{
    std::optional<qint64> txCount;
    std::optional<qint64> rxCount;

    // From the store as it is in memory; nothing while it is not loaded.
    static StoredCounts read(const SettingsStore &store);
};

// Switch port of a display, or nothing while no usable txCount is stored.
std::optional<int> displayPort(const StoredCounts &counts, int rxID);
// "first-last" over every receiver port, or nothing when the stored counts
// are absent or give an empty or inverted range.
std::optional<QString> allDisplaysRange(const StoredCounts &counts);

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

} // namespace site

class SiteRules : public QObject
{
    Q_OBJECT
    // The counts as stored by the last Save of the synchronisation screen;
    // 0 while absent (then has… is false).
    Q_PROPERTY(int txCount READ txCount NOTIFY changed)
    Q_PROPERTY(int rxCount READ rxCount NOTIFY changed)
    Q_PROPERTY(bool hasTxCount READ hasTxCount NOTIFY changed)
    Q_PROPERTY(int maxZones READ maxZones CONSTANT)
    Q_PROPERTY(int maxScenes READ maxScenes CONSTANT)
public:
    explicit SiteRules(SettingsStore *store, QObject *parent = nullptr);

    int txCount() const { return int(m_counts.txCount.value_or(0)); }
    int rxCount() const { return int(m_counts.rxCount.value_or(0)); }
    bool hasTxCount() const { return m_counts.txCount.has_value(); }
    int maxZones() const { return site::maxZones; }
    int maxScenes() const { return site::maxScenes; }
    const site::StoredCounts &counts() const { return m_counts; }

    // Reads the stored counts again; announces a change when they differ.
    Q_INVOKABLE void refresh() { reload(); }
    QCoro::Task<> reload();

    // The port a display's labels show: txCount + rxID, the bare rxID while
    // no txCount is stored (txCount 0).
    int portLabel(int rxID) const { return txCount() + rxID; }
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
