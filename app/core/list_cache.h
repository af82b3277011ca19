#pragma once

#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <utility>

// A list (or map) property handed to QML, built once per change of what it
// shows.
//
// QML holds a QVariantList or QVariantMap property as a reference to the
// property, not as a copy: every `items[i]`, every `record[key]` and every
// `.length` reads the property again, and so does each step of `.map`,
// `.filter`, `.concat` or a loop, also through a `property var` bound to it.
// A getter that builds its value (and formats money for it) on each read is
// then read N times to walk N entries, and a page with a few hundred rows
// stalls the window for seconds. The getter returns the cached value
// instead, which is a shared copy; the owner calls reset() wherever the
// source changes (its members, the currency or the locale it formats with,
// the session), before it emits the property's NOTIFY signal.
template<typename Value>
class CachedVariant
{
public:
    template<typename Build>
    Value get(Build&& build) const
    {
        if (!m_value)
            m_value = std::forward<Build>(build)();
        return *m_value;
    }

    void reset() { m_value.reset(); }

private:
    mutable std::optional<Value> m_value;
};

using ListCache = CachedVariant<QVariantList>;
using MapCache = CachedVariant<QVariantMap>;
