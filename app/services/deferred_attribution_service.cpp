/*
 * Reads the clipboard once per installation, after a session has loaded, and turns a valid
 * referral link into a saved affiliate attribution. checkDeferredAttribution asks
 * ReferralLink::parse for an outcome. Only a valid outcome is saved through SessionManager and
 * clears the clipboard, and when it names a listing, listingReferralRecovered is scheduled on the
 * shared instance after kListingDelayMs. The checked flag is written after every parse outcome.
 * Any exception ends in one log line.
 */
#include "services/deferred_attribution_service.h"

#include "core/log.h"
#include "helpers/referral_link.h"
#include "storage/session_manager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
const QString kCheckedKey = u"deferred_attribution_checked"_s;
} // namespace

DeferredAttributionService* DeferredAttributionService::instance()
{
    // Built on the first call; every later call returns the same object, which the delayed timer
    // below uses as its context.
    static auto* service = new DeferredAttributionService();
    return service;
}

QCoro::Task<void> DeferredAttributionService::checkDeferredAttribution()
{
    // Without a loaded session there is no store for the checked flag, so nothing is read and a
    // later call can still try.
    if (!SessionManager::isLoaded())
        co_return;
    QSettings* preferences = SessionManager::preferences();
    if (preferences->value(kCheckedKey, false).toBool())
        co_return;
    try {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        // A core application that is not a QGuiApplication has no clipboard; this case is thrown
        // into the catch, so the checked flag is not written and the next call tries again.
        QClipboard* clipboard = app ? QGuiApplication::clipboard() : nullptr;
        if (!clipboard)
            throw std::runtime_error("clipboard unavailable");
        const QString text = clipboard->text();

        const auto parsed = ReferralLink::parse(text);
        switch (parsed.outcome) {
        case ReferralLink::Outcome::NotAReferralLink:
            // Ordinary text stays where it is.
            break;
        case ReferralLink::Outcome::Undecodable:
        case ReferralLink::Outcome::Refused:
            // Not a link we made: left on the clipboard, and never logged.
            debugLog(u"DeferredAttributionService: ignored a referral link that is not valid"_s);
            break;
        case ReferralLink::Outcome::Valid: {
            const auto& referral = parsed.referral;
            SessionManager::saveAffiliateAttribution(
                referral.businessId, referral.code,
                referral.listingId.isEmpty() ? std::nullopt : std::optional<QString>(referral.listingId));
            debugLog(u"DeferredAttributionService: Successfully recovered referral attribution: "_s + referral.code
                     + u" for business: "_s + referral.businessId);
            if (!referral.listingId.isEmpty()) {
                // The lambda captures listing and code by value and runs on the singleton's
                // context, so the signal arrives after this coroutine has returned.
                QTimer::singleShot(kListingDelayMs, instance(), [listing = referral.listingId, code = referral.code] {
                    emit instance()->listingReferralRecovered(listing, code);
                });
            }
            clipboard->setText(QString());
            break;
        }
        }

        // Once per installation, whatever the clipboard held.
        preferences->setValue(kCheckedKey, true);
        // Written at once so that status() reports the real write; a failure is thrown and logged,
        // and the flag may then not survive to a later start.
        preferences->sync();
        if (preferences->status() != QSettings::NoError)
            throw std::runtime_error("the preferences store could not be written");
    } catch (const std::exception& e) {
        debugLog(u"DeferredAttributionService error: "_s + QString::fromUtf8(e.what()));
    }
}
