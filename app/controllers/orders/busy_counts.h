#pragma once
// The busy state of a page's actions, one count per action: an action runs
// once at a time (a second press while it runs is refused), while a load
// may run more than once (each load counts). Both sub-order pages use it.

#include <array>

template<int Count>
class BusyCounts {
public:
    // Marks `action` busy; false (and nothing marked) when it is not
    // `repeatable` and runs already.
    bool begin(int action, bool repeatable = false)
    {
        if (!repeatable && m_counts[action] > 0)
            return false;
        ++m_counts[action];
        return true;
    }
    void end(int action)
    {
        if (m_counts[action] > 0)
            --m_counts[action];
    }
    bool busy(int action) const { return m_counts[action] > 0; }
    // Some action other than `except` runs.
    bool anyBut(int except) const
    {
        for (int a = 0; a < Count; ++a) {
            if (a != except && m_counts[a] > 0)
                return true;
        }
        return false;
    }

private:
    std::array<int, Count> m_counts{};
};
