// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_driver.h"

#include <QAccessible>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <optional>

namespace {

// The Accessible attached object is a child of the item it describes.
QObject *accessibleOf(const QObject *item)
{
    // Only the first child whose class inherits the attached type counts; an item without an
    // Accessible attached object yields null, which makes its name empty and leaves it not
    // ignored.
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

QString accessibleName(const QObject *item)
{
    const QObject *accessible = accessibleOf(item);
    return accessible ? accessible->property("name").toString() : QString();
}

bool accessibleIgnored(const QObject *item)
{
    const QObject *accessible = accessibleOf(item);
    return accessible && accessible->property("ignored").toBool();
}

bool isClickable(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox");
}

bool isField(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput");
}

// What an item shows as text, if it is one that shows text at all.
std::optional<QString> shownText(const QQuickItem *item)
{
    // Accessible-ignored items are rejected before their text is read, so text(), textBelow() and
    // textsInside() never match an icon by its ligature name.
    if (accessibleIgnored(item))
        return std::nullopt; // icons: a ligature name, drawn as a symbol
    const QVariant text = item->property("text");
    // Items without a QString "text" property give nullopt, and an empty optional never compares
    // equal to a QString, so text() cannot match them.
    if (text.typeId() != QMetaType::QString)
        return std::nullopt;
    // Echo mode 0 is TextInput's normal echo; any other mode hides the content, and screenText()
    // then prints *** for it.
    if (isField(item) && item->property("echoMode").toInt() != 0)
        return std::nullopt; // masked
    return text.toString();
}

void collect(QQuickItem *item, QList<QQuickItem *> *out)
{
    // An invisible item prunes its whole subtree. The overlay is skipped because open popups are
    // walked as roots of their own in reachableRoots(), so they are never counted again as part of
    // the window content. Items are appended parent before children, in child order.
    if (!item->isVisible() || item->inherits("QQuickOverlay"))
        return;
    out->append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

WindowDriver::WindowDriver(QQuickWindow *window)
    : m_window(window)
{ }

QList<WindowDriver::OpenPopup> WindowDriver::openPopups() const
{
    // A person sees laid-out frames only: geometry read between a change
    // and the next polish would be stale.
    QQuickTest::qWaitForPolish(m_window, 2000);
    QList<OpenPopup> popups;
    // findChildren() is recursive, so popups nested at any depth under the window are found.
    for (QObject *object : m_window->findChildren<QObject *>()) {
        if (!object->inherits("QQuickPopup") || !object->property("visible").toBool())
            continue;
        auto *content = object->property("contentItem").value<QQuickItem *>();
        // A popup whose content item has no parent has no item in the overlay to search or sort,
        // so it is left out.
        if (!content || !content->parentItem())
            continue;
        popups.append({object, content->parentItem()}); // the popup's own item, in the overlay
    }
    // Topmost first: higher z, then opened later (placed later in the overlay).
    std::stable_sort(popups.begin(), popups.end(), [](const OpenPopup &a, const OpenPopup &b) {
        if (a.item->z() != b.item->z())
            return a.item->z() > b.item->z();
        const QQuickItem *overlay = a.item->parentItem();
        if (!overlay || overlay != b.item->parentItem())
            return false;
        const QList<QQuickItem *> order = overlay->childItems();
        return order.indexOf(a.item) > order.indexOf(b.item);
    });
    return popups;
}

QList<QQuickItem *> WindowDriver::reachableRoots() const
{
    // Popups [menu (not modal), sheet (modal), dialog] give roots [menu item, sheet item]: the
    // dialog and the window content lie beneath the modal sheet and are never searched.
    QList<QQuickItem *> roots;
    for (const OpenPopup &open : openPopups()) {
        roots.append(open.item);
        if (open.popup->property("modal").toBool())
            return roots;
    }
    roots.append(m_window->contentItem());
    return roots;
}

QPointF WindowDriver::centreOf(QQuickItem *item) const
{
    // These are scene coordinates, which for a QQuickWindow are window coordinates, so the same
    // point serves both the window-bounds test and QTest's click.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

bool WindowDriver::isReachable(QQuickItem *item, QQuickItem *root) const
{
    // Zero-size items are rejected because their centre is not an area a person could hit.
    if (!item->isVisible() || !item->isEnabled() || item->width() <= 0 || item->height() <= 0)
        return false;
    const QPointF centre = centreOf(item);
    // In an 800×600 window, a centre at (810, 20) fails this test even if the item is partly
    // visible.
    if (!QRectF(0, 0, m_window->width(), m_window->height()).contains(centre))
        return false;
    // The walk goes from the item up to its root. Each ancestor's opacity is checked on its own,
    // not multiplied along the chain. Only ancestors' clipping counts, and if the root is never
    // met, the walk runs to the top of the tree.
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (up->opacity() <= 0.01)
            return false;
        if (up != item && up->clip() && !sceneRect(up).contains(centre))
            return false; // scrolled out of sight
        if (up == root)
            break;
    }
    return true;
}

QList<QQuickItem *> WindowDriver::reachableItems() const
{
    // The result is ordered by root, topmost popup first, then parent before child, so findFirst()
    // prefers matches in the topmost popup.
    QList<QQuickItem *> items;
    for (QQuickItem *root : reachableRoots()) {
        QList<QQuickItem *> all;
        collect(root, &all);
        for (QQuickItem *item : std::as_const(all)) {
            if (isReachable(item, root))
                items.append(item);
        }
    }
    return items;
}

QQuickItem *WindowDriver::findFirst(const std::function<bool(QQuickItem *)> &test) const
{
    // The whole reachable list is rebuilt on every call, including on every poll inside
    // waitUntil().
    for (QQuickItem *item : reachableItems()) {
        if (test(item))
            return item;
    }
    return nullptr;
}

QQuickItem *WindowDriver::button(const QString &name) const
{
    return findFirst([&](QQuickItem *item) {
        // A match on either the visible text or the accessible name counts, so an icon-only button
        // is found by its accessible name.
        return isClickable(item) && (item->property("text").toString() == name || accessibleName(item) == name);
    });
}

QQuickItem *WindowDriver::field(const QString &name) const
{
    return findFirst([&](QQuickItem *item) {
        return isField(item) && (accessibleName(item) == name || item->property("placeholderText").toString() == name);
    });
}

QQuickItem *WindowDriver::text(const QString &text) const
{
    return findFirst([&](QQuickItem *item) { return shownText(item) == text; });
}

bool WindowDriver::popupOpen() const
{
    return !openPopups().isEmpty();
}

bool WindowDriver::popupsSettled() const
{
    const QList<OpenPopup> popups = openPopups();
    // all_of is true on an empty list, so having no popups counts as settled.
    return std::all_of(popups.begin(), popups.end(),
                       [](const OpenPopup &open) { return open.popup->property("opened").toBool(); });
}

bool WindowDriver::waitUntil(const std::function<bool()> &condition, int timeoutMs) const
{
    // qWaitFor keeps processing events between polls and returns whether the condition held before
    // the timeout.
    return QTest::qWaitFor(condition, timeoutMs);
}

bool WindowDriver::waitForText(const QString &shown, int timeoutMs) const
{
    return waitUntil([&] { return text(shown) != nullptr; }, timeoutMs);
}

bool WindowDriver::waitForButton(const QString &name, int timeoutMs) const
{
    return waitUntil([&] { return button(name) != nullptr; }, timeoutMs);
}

bool WindowDriver::waitForNoButton(const QString &name, int timeoutMs) const
{
    // This succeeds at once if the button is already absent.
    return waitUntil([&] { return button(name) == nullptr; }, timeoutMs);
}

bool WindowDriver::waitForNoPopup(int timeoutMs) const
{
    return waitUntil([&] { return !popupOpen(); }, timeoutMs);
}

bool WindowDriver::clickItem(QQuickItem *item, int timeoutMs)
{
    if (!item)
        return false;
    // Sheets slide in and out: click only once everything stands still, the
    // item in the same place over a few frames and every popup opened.
    QPointF before = centreOf(item);
    // Positions are sampled at most every 50 ms. The first check compares the centre with the one
    // read at entry, and a click needs two consecutive samples exactly equal while every popup
    // reports opened.
    QElapsedTimer sampled;
    sampled.start();
    const bool still = waitUntil(
        [&] {
            if (sampled.elapsed() < 50)
                return false;
            sampled.restart();
            const QPointF now = centreOf(item);
            const bool same = now == before;
            before = now;
            return same && popupsSettled();
        },
        timeoutMs);
    if (!still)
        return false;
    // The centre is read again and rounded to whole pixels, since toPoint() rounds.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centreOf(item).toPoint());
    return true;
}

bool WindowDriver::click(const QString &name, int timeoutMs)
{
    if (!waitForButton(name, timeoutMs))
        return false;
    // The button is looked up again after the wait. If it vanished in between, clickItem() gets
    // null and returns false.
    return clickItem(button(name), timeoutMs);
}

bool WindowDriver::typeInto(const QString &fieldName, const QString &typed, int timeoutMs)
{
    if (!waitUntil([&] { return field(fieldName) != nullptr; }, timeoutMs))
        return false;
    QQuickItem *input = field(fieldName);
    if (!clickItem(input, timeoutMs))
        return false;
    // Focus shows that the click actually landed in the field; keys typed without focus would go
    // elsewhere.
    if (!waitUntil([&] { return input->hasActiveFocus(); }, timeoutMs))
        return false;
    // Each character is sent as one key click, using its Latin-1 code.
    for (const QChar c : typed)
        QTest::keyClick(m_window, c.toLatin1());
    return true;
}

bool WindowDriver::clickOutside(int timeoutMs)
{
    if (!waitUntil([&] { return popupsSettled(); }, timeoutMs))
        return false;
    // The click lands 5 px below the top edge, centred horizontally.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(m_window->width() / 2, 5));
    return true;
}

QString WindowDriver::textBelow(QQuickItem *item) const
{
    const QRectF area = sceneRect(item);
    QQuickItem *closest = nullptr;
    qreal gap = 0;
    for (QQuickItem *candidate : reachableItems()) {
        if (!candidate->inherits("QQuickText") || !shownText(candidate))
            continue;
        const QRectF r = sceneRect(candidate);
        const qreal distance = r.top() - area.bottom();
        // A candidate qualifies when its horizontal centre lies within the item's left and right
        // edges and its top is between -0.5 px (a half-pixel overlap) and 30 px below the item's
        // bottom.
        if (r.center().x() < area.left() || r.center().x() > area.right() || distance < -0.5 || distance > 30)
            continue;
        // With candidates 4 px and 12 px below, the 4 px one wins; on a tie, the first in
        // reachable order is kept.
        if (!closest || distance < gap) {
            closest = candidate;
            gap = distance;
        }
    }
    // Dereferencing is sound here, because the filter above admitted only candidates with shown
    // text.
    return closest ? *shownText(closest) : QString();
}

QStringList WindowDriver::textsInside(QQuickItem *item) const
{
    // The half-pixel margin absorbs rounding in scene geometry. A candidate must lie wholly
    // inside, so the item's own label is included.
    const QRectF area = sceneRect(item).adjusted(-0.5, -0.5, 0.5, 0.5);
    QStringList texts;
    for (QQuickItem *candidate : reachableItems()) {
        if (!candidate->inherits("QQuickText"))
            continue;
        const auto shown = shownText(candidate);
        if (shown && !shown->isEmpty() && area.contains(sceneRect(candidate)))
            texts.append(*shown);
    }
    return texts;
}

QStringList WindowDriver::marksInside(QQuickItem *item) const
{
    const QRectF area = sceneRect(item).adjusted(-0.5, -0.5, 0.5, 0.5);
    QStringList names;
    for (QQuickItem *candidate : reachableItems()) {
        const QObject *accessible = accessibleOf(candidate);
        // Only items whose accessible role equals QAccessible::Indicator count as marks.
        if (!accessible || accessible->property("role").toInt() != QAccessible::Indicator)
            continue;
        const QString name = accessibleName(candidate);
        if (!name.isEmpty() && area.contains(sceneRect(candidate)))
            names.append(name);
    }
    return names;
}

QString WindowDriver::screenText() const
{
    QStringList texts;
    for (QQuickItem *item : reachableItems()) {
        if (isClickable(item)) {
            const QString name = accessibleName(item);
            // A button prints as [name], falling back to its text when it has no accessible name.
            // The button's inner Text item may also print separately as a quoted string.
            texts.append(QStringLiteral("[%1]").arg(name.isEmpty() ? item->property("text").toString() : name));
        } else if (isField(item)) {
            texts.append(
                QStringLiteral("<%1: %2>").arg(accessibleName(item), shownText(item).value_or(QStringLiteral("***"))));
        } else if (item->inherits("QQuickText")) {
            const auto shown = shownText(item);
            if (shown && !shown->isEmpty())
                texts.append(QLatin1Char('"') + *shown + QLatin1Char('"'));
        }
    }
    // removeDuplicates() keeps the first occurrence, so the output reads in reachable order, e.g.
    // "on screen: [OK] "Title"".
    texts.removeDuplicates();
    return QStringLiteral("on screen: ") + texts.join(QLatin1Char(' '));
}
