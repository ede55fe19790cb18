// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One request at a time on the wire to the switch: the poll's GETs and the
// read-backs of routes take turns, first come first served, so a read-back
// waits behind the request the poll has out and never adds a second one.

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>

class RequestLane : public std::enable_shared_from_this<RequestLane>
{
public:
    // Held while one request is out; the next in line goes when it ends.
    class Turn
    {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept;
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { end(); }

        // Empty once the lane is closed: nothing may be sent.
        explicit operator bool() const { return bool(m_lane); }
        // Turns are numbered in the order they were given, from 1.
        quint64 number() const { return m_number; }
        void end();

    private:
        friend class RequestLane;
        std::shared_ptr<RequestLane> m_lane;
        quint64 m_number = 0;
    };

    // Waits for the lane. The lane must be held by a shared_ptr.
    QCoro::Task<Turn> take();
    // Whoever waits gets an empty turn, and so does every later take().
    void close();
    bool isBusy() const { return m_busy; }

private:
    struct Waiter
    {
        std::coroutine_handle<> handle;
        bool granted = false;
    };
    struct Wait;
    void pass();

    bool m_busy = false;
    bool m_closed = false;
    quint64 m_turns = 0;
    std::deque<Waiter *> m_waiting;
};
