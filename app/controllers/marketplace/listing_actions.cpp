/*
 * Carries out what listing cards and the featured carousel do when pressed. Records are read
 * through ListingRecord and routes go to the Navigator. An ad's click is registered in the
 * background first, so opening the page never waits on it.
 */
#include "controllers/marketplace/listing_actions.h"

#include "api/ad_campaigns_api.h"
#include "constants/installation_settings.h"
#include "controllers/marketplace/marketplace_shell.h"
#include "core/async.h"
#include "core/navigator.h"
#include "models/listing_record.h"
#include "services/platform/url_launcher.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

void ListingActions::openListing(const QVariantMap& record) const
{
    if (ListingRecord::isAd(record) && ListingRecord::isPresent(record, u"campaign_id"_s)) {
        // The campaign is read as an id when it looks like one and as its text otherwise. The
        // featured-ad path below falls back to empty text instead, and then no click is sent.
        const QString campaign = ListingRecord::idLike(record.value(u"campaign_id"_s))
                                     .value_or(record.value(u"campaign_id"_s).toString());
        if (!campaign.isEmpty())
            AdCampaignsApi::registerClickInBackground(campaign);
    }
    // A record without an identity opens nothing, even though its ad click may already have been
    // registered above.
    const QString id = ListingRecord::identity(record);
    if (id.isEmpty())
        return;
    Navigator::instance()->open(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, id}});
}

void ListingActions::openFeaturedAd(const QVariantMap& ad) const
{
    if (ListingRecord::isPresent(ad, u"campaign_id"_s)) {
        const QString campaign = ListingRecord::idLike(ad.value(u"campaign_id"_s)).value_or(QString());
        if (!campaign.isEmpty())
            AdCampaignsApi::registerClickInBackground(campaign);
    }
    // The featured ad's id value is passed on as it stands, not turned into text.
    if (ListingRecord::isPresent(ad, u"id"_s))
        Navigator::instance()->open(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, ad.value(u"id"_s)}});
}

void ListingActions::openSellerSlide(bool hasMembership) const
{
    if (!SessionManager::isLoggedIn())
        Navigator::instance()->open(u"/login"_s);
    else if (hasMembership)
        Navigator::instance()->replaceAll(u"/business-home"_s);
    else
        MarketplaceShell::openCreateBusiness();
}

void ListingActions::openKnowledgeBase() const
{
    const QString url = u"https://"_s + InstallationSettings::value(u"site_host"_s);
    // The lambda takes the link by value, so the coroutine frame keeps its own copy after
    // openKnowledgeBase returns.
    startDetached([](QString link) -> QCoro::Task<void> { co_await UrlLauncher::launch(link); }(url),
                  u"ListingActions"_s);
}

bool ListingActions::isLoggedIn() const
{
    return SessionManager::isLoggedIn();
}
