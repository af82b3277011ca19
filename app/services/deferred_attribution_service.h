#pragma once
// Referral recovery: at the first start of an installation, a referral link
// that the web site left on the clipboard records the affiliate for the
// business, and asks for the listing it names to be opened.
//
// The clipboard is read once per installation. It is cleared only when it
// held a valid referral link of ours; a link whose code or ids are not of
// their safe forms is ignored (logged without its content).

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class DeferredAttributionService : public QObject {
    Q_OBJECT
public:
    static constexpr int kListingDelayMs = 600;

    static DeferredAttributionService* instance();

    // Started by start-up without waiting; catches its own errors.
    static QCoro::Task<void> checkDeferredAttribution();

signals:
    // 600 ms after a recovered link that names a listing: the shell opens
    // "/marketplace-listing-detail" with {"listing_id", "ref"}.
    void listingReferralRecovered(const QString& listingId, const QString& ref);

private:
    using QObject::QObject;
};
