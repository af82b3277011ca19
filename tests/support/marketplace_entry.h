#pragma once
// The marketplace home opened at `size` with the entry `label` of its menu
// pressed (the sidebar's or drawer's "menuEntry_<label>"), for the tests of
// the pages it leads to. Whatever the home loads that the test's own
// handlers do not answer gets an empty list. Nothing when a step fails.

#include <QQuickItem>
#include <QString>
#include <memory>

#include "fake_backend.h"
#include "page_harness.h"

inline std::unique_ptr<PageHarness> openMarketplaceEntry(FakeBackend& backend, const QString& label,
                                                         QSize size = {1200, 800})
{
    backend.onAnything(
        [](const RecordedRequest&) { return FakeResponse::json(200, R"({"status":"success","data":[]})"); });
    auto h = PageHarness::open(size, QStringLiteral("/marketplace-home"));
    if (!h)
        return nullptr;
    QQuickItem* entry = nullptr;
    if (!PageHarness::waitFor([&] {
            entry = h->findItem(QStringLiteral("menuEntry_") + label);
            return entry && entry->isVisible();
        }))
        return nullptr;
    if (!h->click(entry))
        return nullptr;
    return h;
}
