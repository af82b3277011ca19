#pragma once
// The state of the payment page: the gateway's address, the callback that
// ends the payment and the transaction id read from it.
//
// The payment ends only at a navigation whose scheme, host (with its port)
// and path equal the callback's. A callback given as a path ("/checkout/
// verify") lies on the web site (https://<site_host><path>). The id is the
// first non-empty of the query values "transaction_id", "reference",
// "trxref" and "tx_ref"; a callback without one ends the payment with
// nothing.

#include <QtQml/qqmlregistration.h>
#include "controllers/marketplace/web_page_controller.h"

#include <QVariant>
#include <optional>

class PaymentWebviewController : public WebPageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
public:
    using WebPageController::WebPageController;

    struct CallbackMatch {
        bool reached = false;
        std::optional<QString> transactionId;
    };

    // The callback as an absolute address; invalid when it cannot be one.
    static QUrl resolveCallback(const QString& callbackUrl);
    static CallbackMatch matchCallback(const QUrl& navigated, const QUrl& callback);

    Q_INVOKABLE void setCallbackUrl(const QString& callbackUrl);
    bool allowNavigation(const QUrl& url, bool mainFrame) override;
    bool finished() const { return m_finished; }

signals:
    // The gateway reached the callback: the page closes with `result` (the
    // transaction id as a text, or nothing). Once per page.
    void callbackReached(const QVariant& result);
    void finishedChanged();

private:
    QUrl m_callback;
    bool m_finished = false;
};
