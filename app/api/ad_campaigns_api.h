#pragma once
// A business's advertising: ad credit, campaigns, funding and the clicks
// on sponsored items. Reads follow the wrapping rule; postings the object
// rule with "Invalid response format". Amounts are integers in minor units.

#include "api/api_types.h"

#include <QString>
#include <qcoro/qcorotask.h>

class AdCampaignsApi {
public:
    AdCampaignsApi() = delete;

    static QCoro::Task<ResultMap> getAdCreditBalance();
    static QCoro::Task<ResultMap> getCampaigns();
    static QCoro::Task<ResultMap> launchCampaign(QString listingId, qint64 dailyBudget, qint64 bidAmount, bool isFeatured);
    // Funding by e-mailed code: request with the amount, then verify the code.
    static QCoro::Task<ResultMap> requestFundingOtp(qint64 amountCents);
    static QCoro::Task<ResultMap> verifyFundingOtp(QString otp);
    // Funding through the payment page: initialise (answer carries
    // "payment_link"), then verify the transaction the page returned.
    static QCoro::Task<ResultMap> initializeGatewayFunding(qint64 amountCents);
    static QCoro::Task<ResultMap> verifyGatewayFunding(QString transactionId);
    // Never carries credentials, signed in or not.
    static QCoro::Task<ResultMap> registerClick(QString campaignId);
    // What the sponsored cards and featured slides call: registerClick
    // started without waiting; whatever it raises is caught and logged.
    static void registerClickInBackground(const QString& campaignId);
};
