// The payment page's end: only a navigation to the configured callback
// (scheme, host, port and path) ends the payment; a look-alike host, a
// userinfo trick or an encoded path never does. The transaction id is read
// exactly, and a page ends once.
//
// Input: the first byte picks the case; the rest is text (lines split by
// "\n" where a case needs several).
//   0: one navigation against a fixed callback
//   1: the fixed callback with the text appended
//   2: a callback given as text (first line), then navigations to it
//   3: the callback with a transaction id (the text) in one of its keys

#include "fuzz_check.h"

#include "controllers/marketplace/payment_webview_controller.h"
#include "helpers/web_link.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>

namespace {

const QString kCallback = QStringLiteral("https://pay.vendrova.test/checkout/verify");

// What counts as the fixed callback, read independently of the controller:
// https, the host in its ASCII form, port 443, the decoded path.
bool isFixedCallback(const QUrl& url)
{
    return url.scheme().toLower() == QLatin1String("https")
           && url.host(QUrl::FullyEncoded).toLower() == QLatin1String("pay.vendrova.test") && url.port(443) == 443
           && url.path(QUrl::FullyDecoded) == QLatin1String("/checkout/verify");
}

// Navigations on one page: the callback is reported at most once, and
// nothing is let through after it.
void drivePage(const QString& callback, const QStringList& navigations)
{
    PaymentWebviewController page;
    page.setCallbackUrl(callback);
    const QUrl resolved = PaymentWebviewController::resolveCallback(callback);
    int reached = 0;
    QObject::connect(&page, &PaymentWebviewController::callbackReached, &page, [&](const QVariant&) { ++reached; });
    for (const QString& text : navigations) {
        const QUrl url(text);
        const bool wasFinished = page.finished();
        const bool allowed = page.allowNavigation(url, true);
        const auto match = PaymentWebviewController::matchCallback(url, resolved);
        if (wasFinished)
            FUZZ_CHECK(!allowed);
        // The callback page itself is never loaded, and only a web link is.
        if (match.reached)
            FUZZ_CHECK(!allowed);
        if (allowed)
            FUZZ_CHECK(WebLink::isWebLink(url));
        FUZZ_CHECK(page.finished() == (wasFinished || match.reached));
        FUZZ_CHECK(reached == (page.finished() ? 1 : 0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QUrl callback = PaymentWebviewController::resolveCallback(kCallback);
    FUZZ_CHECK(callback.isValid());
    FUZZ_CHECK(PaymentWebviewController::matchCallback(callback, callback).reached);

    switch (data[0] % 4) {
    case 0:
    case 1: {
        const QUrl url(data[0] % 4 == 0 ? text : kCallback + text);
        const auto match = PaymentWebviewController::matchCallback(url, callback);
        if (match.reached) {
            FUZZ_CHECK(isFixedCallback(url));
            FUZZ_CHECK(WebLink::isWebLink(url));
        }
        drivePage(kCallback, {url.toString(), kCallback});
        break;
    }
    case 2: {
        QStringList lines = text.split(QLatin1Char('\n'));
        const QString given = lines.takeFirst();
        const QUrl resolved = PaymentWebviewController::resolveCallback(given);
        // A callback is a web link or nothing.
        FUZZ_CHECK(!resolved.isValid() || WebLink::isWebLink(resolved));
        if (resolved.isValid()) {
            FUZZ_CHECK(PaymentWebviewController::matchCallback(resolved, resolved).reached);
            for (const QString& line : lines) {
                const QUrl url(line);
                if (PaymentWebviewController::matchCallback(url, resolved).reached) {
                    FUZZ_CHECK(url.scheme().toLower() == resolved.scheme().toLower());
                    FUZZ_CHECK(url.host(QUrl::FullyEncoded).toLower() == resolved.host(QUrl::FullyEncoded).toLower());
                    FUZZ_CHECK(url.path(QUrl::FullyDecoded) == resolved.path(QUrl::FullyDecoded));
                }
            }
        } else {
            // Nothing ends a page whose callback could not be read.
            for (const QString& line : lines)
                FUZZ_CHECK(!PaymentWebviewController::matchCallback(QUrl(line), resolved).reached);
        }
        drivePage(given, lines);
        break;
    }
    default: {
        static const char* const keys[] = {"transaction_id", "reference", "trxref", "tx_ref"};
        const char* key = keys[(data[0] / 4) % 4];
        const QUrl url(kCallback + QLatin1Char('?') + QLatin1String(key) + QLatin1Char('=')
                           + QString::fromLatin1(QUrl::toPercentEncoding(text)),
                       QUrl::StrictMode);
        const auto match = PaymentWebviewController::matchCallback(url, callback);
        FUZZ_CHECK(match.reached);
        if (text.isEmpty())
            FUZZ_CHECK(!match.transactionId);
        else
            FUZZ_CHECK(match.transactionId && *match.transactionId == text);
        break;
    }
    }
    return 0;
}
