// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SiteState;
class SwitchingModel;

// What the video input picker will route, in words, and what it shows now,
// from the switching model's selection and the site state:
//   PickerTarget { id: target }
//   title       "All 16 displays", "Patio: 4 displays", "Patio 2 — now Cable Box 1"
//   nowShowing  for several displays: "Now: Cable Box 1", or each source
//               with how many show it; "" for one display (its title says it)
//   currentSourceID  the source every target display shows, 0 when they
//               differ or it is not known
//   asksFirst   true for all displays: a press asks question(sourceID) first
// Changes as the selection, the readings or the stored catalog change.
class PickerTarget : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString nowShowing READ nowShowing NOTIFY changed)
    Q_PROPERTY(int currentSourceID READ currentSourceID NOTIFY changed)
    Q_PROPERTY(bool asksFirst READ asksFirst NOTIFY changed)
    Q_PROPERTY(int displayCount READ displayCount NOTIFY changed)
public:
    // On the program's models (QmlSingletons).
    explicit PickerTarget(QObject *parent = nullptr);
    PickerTarget(SwitchingModel *switching, SiteState *site, QObject *parent = nullptr);

    QString title() const { return m_shown.title; }
    QString nowShowing() const { return m_shown.nowShowing; }
    int currentSourceID() const { return m_shown.currentSourceID; }
    bool asksFirst() const { return m_shown.asksFirst; }
    // Displays a route to the target sets (0 while not known).
    int displayCount() const { return m_shown.displayCount; }

    // The extra question before a route to every display:
    // "Switch all 16 displays to Cable Box 1?"
    Q_INVOKABLE QString question(int sourceID) const;

Q_SIGNALS:
    void changed();

private:
    struct Shown
    {
        QString title;
        QString nowShowing;
        int currentSourceID = 0;
        bool asksFirst = false;
        int displayCount = 0;

        bool operator==(const Shown &) const = default;
    };
    void refresh();

    QPointer<SwitchingModel> m_switching;
    QPointer<SiteState> m_site;
    Shown m_shown;
};
