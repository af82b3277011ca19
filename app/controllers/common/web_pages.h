#pragma once
// Opening the two embedded web pages, which are pushed as pages, not by
// route name.
//
// C++:  co_await CustomWebviewActivity::push(url, title);
//       const std::optional<QString> id =
//           co_await PaymentWebviewActivity::push(paymentLink, title, "/checkout/verify");
// QML:  WebPages.openWebPage(url, title)
//       WebPages.openPayment(paymentLink, title, callbackUrl, function(id) { ... })
//       (id: the transaction id as a text, or null)

#include "core/qml_singleton.h"
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

namespace CustomWebviewActivity {
QUrl page();
// Shows `url` under `title` until the user goes back; gives back nothing.
QCoro::Task<void> push(const QString& url, const QString& title);
} // namespace CustomWebviewActivity

namespace PaymentWebviewActivity {
QUrl page();
// The transaction id once the gateway reached `callbackUrl`; nothing when
// the user left the page any other way.
QCoro::Task<std::optional<QString>> push(const QString& paymentLink, const QString& title,
                                         const QString& callbackUrl);
} // namespace PaymentWebviewActivity

// "WebPages" in QML.
class WebPagesObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WebPages)
    QML_SINGLETON
public:
    static WebPagesObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<WebPagesObject>(); }
    using QObject::QObject;
    Q_INVOKABLE void openWebPage(const QString& url, const QString& title);
    // `onResult` (optional) is called once with the id or null.
    Q_INVOKABLE void openPayment(const QString& paymentLink, const QString& title, const QString& callbackUrl,
                                 const QJSValue& onResult = QJSValue());
};
