// The one guard of a task's resumptions (see task_guard.h).

#include "storage/task_guard.h"

#include <algorithm>

// Only a real change calls the callback, so turning an already-off flag off from abandon or
// release emits nothing.
void BusyFlag::set(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    if (m_changed)
        m_changed();
}

TaskScope::TaskScope() : m_state(std::make_shared<detail::TaskScopeState>()) {}

// Only marks the shared state dead: guards outliving the scope then stop holding, and their
// release leaves the flag and m_held alone.
TaskScope::~TaskScope()
{
    m_state->alive = false;
}

void TaskScope::close()
{
    m_state->closed = true;
    abandon();
}

bool TaskScope::isClosed() const
{
    return m_state->closed;
}

// The epoch move makes each guard taken before it fail holds. Setting each holder to 0 means their
// later release finds a ticket mismatch, since tickets start at 1, and does nothing.
void TaskScope::abandon()
{
    ++m_state->epoch;
    // Whatever the abandoned tasks held goes off now: none of them will
    // clear it (they no longer hold), and nothing is running any more.
    const std::vector<BusyFlag*> held = std::exchange(m_held, {});
    for (BusyFlag* flag : held) {
        flag->m_holder = 0;
        flag->set(false);
    }
}

void TaskScope::supersede(LatestOf& kind)
{
    ++kind.m_latest;
}

void TaskScope::supersede(LatestOf& kind, BusyFlag& busy)
{
    supersede(kind);
    if (busy.m_holder == 0)
        return;
    busy.m_holder = 0;
    m_held.erase(std::remove(m_held.begin(), m_held.end(), &busy), m_held.end());
    busy.set(false);
}

TaskGuard TaskScope::start(SessionBound bound)
{
    return make(nullptr, nullptr, bound);
}

TaskGuard TaskScope::start(BusyFlag& busy, SessionBound bound)
{
    // The refused guard owns no flag, so when it ends it cannot turn off the flag of the task
    // already running.
    if (busy.isOn()) {
        TaskGuard refused = make(nullptr, nullptr, bound);
        refused.m_refused = true;
        return refused;
    }
    return make(nullptr, &busy, bound);
}

TaskGuard TaskScope::latest(LatestOf& kind, SessionBound bound)
{
    return make(&kind, nullptr, bound);
}

TaskGuard TaskScope::latest(LatestOf& kind, BusyFlag& busy, SessionBound bound)
{
    return make(&kind, &busy, bound);
}

TaskGuard TaskScope::make(LatestOf* kind, BusyFlag* busy, SessionBound bound)
{
    TaskGuard guard;
    guard.m_state = m_state;
    guard.m_scope = this;
    // Pre-increment makes the first ticket 1, keeping 0 free to mean no holder.
    guard.m_ticket = ++m_state->nextTicket;
    guard.m_epoch = m_state->epoch;
    guard.m_sessionBound = bound == SessionBound::Yes;
    if (kind) {
        guard.m_kind = kind;
        // Example: m_latest 3 becomes 4 for this guard, and every guard still holding 3 now fails
        // holds.
        guard.m_kindTicket = ++kind->m_latest;
    }
    // Moving the holder to this ticket is the takeover: an earlier guard's release then sees a
    // mismatch. A closed scope hands out no flag.
    if (busy && !m_state->closed) {
        guard.m_busy = busy;
        busy->m_holder = guard.m_ticket;
        if (std::find(m_held.begin(), m_held.end(), busy) == m_held.end())
            m_held.push_back(busy);
        busy->set(true);
    }
    return guard;
}

// The source loses its state and flag, so it no longer holds and its destructor releases nothing.
TaskGuard::TaskGuard(TaskGuard&& other) noexcept
    : m_state(std::move(other.m_state)),
      m_scope(std::exchange(other.m_scope, nullptr)),
      m_kind(std::exchange(other.m_kind, nullptr)),
      m_busy(std::exchange(other.m_busy, nullptr)),
      m_ticket(other.m_ticket),
      m_kindTicket(other.m_kindTicket),
      m_epoch(other.m_epoch),
      m_session(other.m_session),
      m_sessionBound(other.m_sessionBound),
      m_refused(other.m_refused)
{
}

TaskGuard& TaskGuard::operator=(TaskGuard&& other) noexcept
{
    if (this != &other) {
        // Lets go of this guard's own flag before taking the other's.
        release();
        m_state = std::move(other.m_state);
        m_scope = std::exchange(other.m_scope, nullptr);
        m_kind = std::exchange(other.m_kind, nullptr);
        m_busy = std::exchange(other.m_busy, nullptr);
        m_ticket = other.m_ticket;
        m_kindTicket = other.m_kindTicket;
        m_epoch = other.m_epoch;
        m_session = other.m_session;
        m_sessionBound = other.m_sessionBound;
        m_refused = other.m_refused;
    }
    return *this;
}

TaskGuard::~TaskGuard()
{
    release();
}

bool TaskGuard::ownerAlive() const
{
    return m_state && m_state->alive && !m_state->closed;
}

bool TaskGuard::holds() const
{
    if (m_refused || !ownerAlive() || m_state->epoch != m_epoch)
        return false;
    if (m_kind && m_kind->m_latest != m_kindTicket)
        return false;
    return !m_sessionBound || m_session.current();
}

void TaskGuard::release()
{
    BusyFlag* busy = std::exchange(m_busy, nullptr);
    // The owner is gone (and its flag with it), or a later task of the kind
    // or abandon() took the flag over.
    if (!busy || !m_state || !m_state->alive || busy->m_holder != m_ticket)
        return;
    busy->m_holder = 0;
    auto& held = m_scope->m_held;
    held.erase(std::remove(held.begin(), held.end(), busy), held.end());
    busy->set(false);
}
