#pragma once
// The one guard of a task's resumptions. A controller or service holds a
// TaskScope; each task takes a TaskGuard from it before its first wait and
// asks it after each (`if (!guard) co_return;`). The guard holds while:
//   - its owner is alive (the TaskScope has not been destroyed),
//   - its page is open (the owner has not called close()),
//   - the session (generation, user, business) is the one it started in,
//   - it is still the latest task of its kind, where latest-wins applies.
// It also owns the task's busy flag: the flag goes on when the guard is
// taken and off when the guard ends, on every way out, unless a later task
// of the same kind has taken the flag over meanwhile. A task that no longer
// holds never writes, shows or navigates anything.
//
//     QCoro::Task<void> Page::save()
//     {
//         TaskGuard guard = m_tasks.start(m_saving);   // m_saving: a BusyFlag
//         if (!guard)                                 // a second press
//             co_return;
//         const Json answer = co_await Api::save(...);
//         if (!guard)                                 // closed, signed out, switched
//             co_return;
//         ...
//     }                                               // m_saving goes off here

#include <QString>
#include <functional>
#include <memory>

#include "storage/session_manager.h"

// The session (user and business) a task started in.
struct SessionScope {
    quint64 generation = SessionManager::sessionGeneration();
    QString userId = SessionManager::getUserId();
    QString businessId = SessionManager::getBusinessId();

    bool current() const
    {
        return SessionManager::sessionGeneration() == generation && SessionManager::getUserId() == userId
               && SessionManager::getBusinessId() == businessId;
    }
};

// A busy flag of an action or a load: on while a task owns it. The owner's
// NOTIFY signal is passed in once, and is emitted on every change.
class BusyFlag {
public:
    BusyFlag() = default;
    explicit BusyFlag(std::function<void()> changed) : m_changed(std::move(changed)) {}
    template<typename Owner>
    BusyFlag(Owner* owner, void (Owner::*changed)()) : m_changed([owner, changed] { (owner->*changed)(); })
    {
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

    bool isOn() const { return m_on; }
    operator bool() const { return m_on; }

private:
    friend class TaskGuard;
    friend class TaskScope;
    void set(bool on);

    bool m_on = false;
    quint64 m_holder = 0;   // the ticket of the guard that holds it
    std::function<void()> m_changed;
};

// Tasks of one kind of which only the latest counts (a list's load, a search,
// a fee calculation): taking a guard for it makes every earlier one of the
// kind stop holding.
class LatestOf {
public:
    LatestOf() = default;
    LatestOf(const LatestOf&) = delete;
    LatestOf& operator=(const LatestOf&) = delete;

private:
    friend class TaskGuard;
    friend class TaskScope;
    quint64 m_latest = 0;
};

namespace detail {
struct TaskScopeState {
    bool alive = true;
    bool closed = false;
    quint64 epoch = 0;        // moves on with abandon()
    quint64 nextTicket = 0;
};
} // namespace detail

class TaskGuard;

// Whether a task belongs to the session it started in. Almost every task
// does; Any is for the few whose result is the same whoever is signed in, or
// that change the session themselves (a sign-in), which then call
// TaskGuard::adoptSession() after the change.
enum class SessionBound { Yes, Any };

class TaskScope {
public:
    TaskScope();
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // The page closed: no task of it holds any longer, and none taken
    // later does.
    void close();
    bool isClosed() const;
    // Every running task stops holding (a reset at sign-out or a business
    // switch); tasks taken afterwards hold as usual. The busy flags their
    // guards own go off at once.
    void abandon();

    // Every running task of `kind` stops holding (a list cleared, a
    // calculation no longer wanted), without starting another; `busy`, when
    // given, goes off.
    void supersede(LatestOf& kind);
    void supersede(LatestOf& kind, BusyFlag& busy);

    // A task of this owner.
    TaskGuard start(SessionBound bound = SessionBound::Yes);
    // An action that cannot run twice at once: while `busy` is on, the
    // guard given back does not hold, and the task returns at once.
    TaskGuard start(BusyFlag& busy, SessionBound bound = SessionBound::Yes);
    // The latest of its kind: every earlier guard of `kind` stops holding.
    TaskGuard latest(LatestOf& kind, SessionBound bound = SessionBound::Yes);
    // The same, and the task owns `busy` (taken over from an earlier task of
    // the kind, which then leaves it alone).
    TaskGuard latest(LatestOf& kind, BusyFlag& busy, SessionBound bound = SessionBound::Yes);

private:
    friend class TaskGuard;
    TaskGuard make(LatestOf* kind, BusyFlag* busy, SessionBound bound);

    std::shared_ptr<detail::TaskScopeState> m_state;
    // Busy flags held by running guards, to clear them on abandon().
    std::vector<BusyFlag*> m_held;
};

class TaskGuard {
public:
    TaskGuard(TaskGuard&& other) noexcept;
    TaskGuard& operator=(TaskGuard&& other) noexcept;
    TaskGuard(const TaskGuard&) = delete;
    TaskGuard& operator=(const TaskGuard&) = delete;
    ~TaskGuard();

    // Whether the task may go on: owner alive, page open, same session,
    // still the latest of its kind. Ask it after every wait.
    bool holds() const;
    explicit operator bool() const { return holds(); }
    // Whether the owner is still there (alive and open), whatever became of
    // the session: for a task that must still tidy its own state.
    bool ownerAlive() const;
    // The session the task started in is still the current one.
    bool sameSession() const { return m_session.current(); }
    const SessionScope& session() const { return m_session; }
    // The task changed the session itself (signed in, switched business):
    // from now on it belongs to the new one.
    void adoptSession() { m_session = SessionScope(); }
    // Lets the busy flag go before the task ends (say, before a reload that
    // takes a guard of its own).
    void release();

private:
    friend class TaskScope;
    TaskGuard() = default;

    std::shared_ptr<detail::TaskScopeState> m_state;
    TaskScope* m_scope = nullptr;
    LatestOf* m_kind = nullptr;
    BusyFlag* m_busy = nullptr;
    quint64 m_ticket = 0;
    quint64 m_kindTicket = 0;
    quint64 m_epoch = 0;
    SessionScope m_session;
    bool m_sessionBound = true;
    bool m_refused = false;   // taken while its busy flag was on
};
