#pragma once
// Places the sponsored listings of the sponsored feed into one page of
// organic listings. Pure: builds a new list and changes neither input.
// Sponsored entries placed are copies tagged "is_sponsored": true; those
// already on the page (by id or listing_id, compared as text) or without a
// usable id are dropped. They stand at 2, 7, 13, 17, 22, 28, ... (gaps of
// 4, 5, 3 organic entries in turn); leftovers are appended while the
// result holds fewer than 30 entries.

#include <QVariantList>

class AdMixer {
public:
    AdMixer() = delete;
    static QVariantList mixSponsoredIntoFeed(const QVariantList& organic, const QVariantList& sponsored);
};
