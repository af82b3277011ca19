/*
 * Ends a payment page when its web view navigates to the callback address. setCallbackUrl turns
 * the given text into an absolute address through resolveCallback, and allowNavigation, asked for
 * each navigation, compares it with matchCallback. The first match sets the finished flag, emits
 * callbackReached with the transaction id and refuses the load, and every later navigation is
 * refused as well. Any other navigation goes to the base class's rules.
 */
#include "controllers/marketplace/payment_webview_controller.h"

#include "constants/installation_settings.h"
#include "helpers/web_link.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// Query values that carry the gateway's transaction id, in this order.
const char* const kIdKeys[] = {"transaction_id", "reference", "trxref", "tx_ref"};

int portOf(const QUrl& url)
{
    return url.port(url.scheme().toLower() == u"http"_s ? 80 : 443);
}
} // namespace

QUrl PaymentWebviewController::resolveCallback(const QString& callbackUrl)
{
    const QString text = callbackUrl.trimmed();
    if (text.isEmpty())
        return QUrl();
    const QUrl given(text, QUrl::StrictMode);
    if (WebLink::isWebLink(given))
        return given;
    if (!given.scheme().isEmpty() || text.startsWith(u"//"_s))
        return QUrl();   // another scheme, or a host without one
    QUrl site(u"https://"_s + InstallationSettings::value(u"site_host"_s), QUrl::StrictMode);
    if (!WebLink::isWebLink(site))
        return QUrl();
    site.setPath(text.startsWith(u'/') ? given.path() : u"/"_s + given.path());
    return site;
}

PaymentWebviewController::CallbackMatch PaymentWebviewController::matchCallback(const QUrl& navigated,
                                                                                 const QUrl& callback)
{
    CallbackMatch match;
    if (!callback.isValid() || !WebLink::isWebLink(navigated))
        return match;
    // The query is not compared, so the gateway may append its own values to the callback address
    // and it still matches.
    if (navigated.scheme().toLower() != callback.scheme().toLower()
        || navigated.host().toLower() != callback.host().toLower() || portOf(navigated) != portOf(callback)
        || navigated.path(QUrl::FullyEncoded) != callback.path(QUrl::FullyEncoded))
        return match;
    match.reached = true;
    const QUrlQuery query(navigated);
    for (const char* key : kIdKeys) {
        const QString value = query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
        if (!value.isEmpty()) {
            match.transactionId = value;
            break;
        }
    }
    return match;
}

void PaymentWebviewController::setCallbackUrl(const QString& callbackUrl)
{
    m_callback = resolveCallback(callbackUrl);
}

bool PaymentWebviewController::allowNavigation(const QUrl& url, bool mainFrame)
{
    if (m_finished)
        return false;
    const CallbackMatch match = matchCallback(url, m_callback);
    if (match.reached) {
        // The callback page itself is never loaded.
        m_finished = true;
        emit finishedChanged();
        emit callbackReached(match.transactionId ? QVariant(*match.transactionId) : QVariant());
        return false;
    }
    return WebPageController::allowNavigation(url, mainFrame);
}
