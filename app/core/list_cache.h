#pragma once

#include <QVariantList>

#include <optional>
#include <utility>

// A list property handed to QML, built once per change of what it shows.
//
// QML holds a QVariantList property as a reference to the property, not as a
// copy: every `items[i]` and every `.length` reads the property again. A
// getter that builds its list (and formats money for it) on each read is then
// read N times to walk N entries, and a page with a few hundred rows stalls
// the window for seconds. The getter returns the cached list instead, which
// is a shared copy; the owner calls reset() wherever the source changes.
class ListCache
{
public:
    template<typename Build>
    QVariantList get(Build&& build) const
    {
        if (!m_list)
            m_list = std::forward<Build>(build)();
        return *m_list;
    }

    void reset() { m_list.reset(); }

private:
    mutable std::optional<QVariantList> m_list;
};
