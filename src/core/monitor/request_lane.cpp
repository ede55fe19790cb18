// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/request_lane.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

// From the event loop, never inside the frame that passed the lane on: the
// one that ends its turn goes on first.
void resumeLater(std::coroutine_handle<> handle)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
}

} // namespace

struct RequestLane::Wait
{
    Waiter *waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->handle = h; }
    void await_resume() const noexcept { }
};

RequestLane::Turn::Turn(Turn &&other) noexcept
    : m_lane(std::move(other.m_lane))
    , m_number(std::exchange(other.m_number, 0))
{ }

RequestLane::Turn &RequestLane::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        end();
        m_lane = std::move(other.m_lane);
        m_number = std::exchange(other.m_number, 0);
    }
    return *this;
}

void RequestLane::Turn::end()
{
    if (const std::shared_ptr<RequestLane> lane = std::exchange(m_lane, nullptr))
        lane->pass();
}

QCoro::Task<RequestLane::Turn> RequestLane::take()
{
    // Keeps the lane while this waits, whoever else lets go of it.
    const std::shared_ptr<RequestLane> self = shared_from_this();
    if (m_closed)
        co_return Turn{};
    if (m_busy) {
        Waiter waiter;
        m_waiting.push_back(&waiter);
        co_await Wait{&waiter};
        if (!waiter.granted)
            co_return Turn{};
    }
    m_busy = true;
    Turn turn;
    turn.m_lane = self;
    turn.m_number = ++m_turns;
    co_return turn;
}

void RequestLane::pass()
{
    m_busy = false;
    if (m_waiting.empty())
        return;
    Waiter *next = m_waiting.front();
    m_waiting.pop_front();
    next->granted = !m_closed;
    // Held for the next in line until it resumes.
    m_busy = next->granted;
    resumeLater(next->handle);
}

void RequestLane::close()
{
    m_closed = true;
    for (Waiter *waiter : std::exchange(m_waiting, {}))
        resumeLater(waiter->handle);
}
