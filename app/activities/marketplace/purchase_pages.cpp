/*
 * Opens the marketplace checkout page: push slides the page onto the navigator, and the QML
 * singleton's openCheckout starts that push without waiting.
 */
#include "activities/marketplace/purchase_pages.h"

#include "core/async.h"
#include "core/navigator.h"

using namespace Qt::StringLiterals;

QUrl MarketplaceCheckoutActivity::page()
{
    return QUrl(u"qrc:/activities/marketplace/MarketplaceCheckoutActivity.qml"_s);
}

QCoro::Task<void> MarketplaceCheckoutActivity::push()
{
    auto task = Navigator::instance()->pushPage(page(), {}, Navigator::Slide);
    co_await std::move(task);
}

void PurchasePagesObject::openCheckout()
{
    startDetached(MarketplaceCheckoutActivity::push(), u"MarketplaceCheckoutActivity"_s);
}
