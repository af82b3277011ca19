/*
 * Opens the two embedded web pages by pushing their QML files through the Navigator with slide
 * animation and page properties. The payment page's result becomes an optional transaction id. The
 * QML-facing object starts each push as a detached task and passes the payment result to an
 * optional JavaScript callback.
 */
#include "controllers/common/web_pages.h"

#include "core/async.h"
#include "core/navigator.h"

using namespace Qt::StringLiterals;

QUrl CustomWebviewActivity::page()
{
    return QUrl(u"qrc:/activities/marketplace/CustomWebviewActivity.qml"_s);
}

QCoro::Task<void> CustomWebviewActivity::push(const QString& url, const QString& title)
{
    // The task is stored first and awaited in the next statement, so push completes only after the
    // pushed page's task does.
    auto task = Navigator::instance()->pushPage(page(), {{u"url"_s, url}, {u"title"_s, title}}, Navigator::Slide);
    co_await std::move(task);
}

QUrl PaymentWebviewActivity::page()
{
    return QUrl(u"qrc:/activities/marketplace/PaymentWebviewActivity.qml"_s);
}

QCoro::Task<std::optional<QString>> PaymentWebviewActivity::push(const QString& paymentLink, const QString& title,
                                                                 const QString& callbackUrl)
{
    auto task = Navigator::instance()->pushPage(
        page(), {{u"paymentLink"_s, paymentLink}, {u"title"_s, title}, {u"callbackUrl"_s, callbackUrl}},
        Navigator::Slide);
    // The result is whatever value the pushed payment page yields.
    const QVariant result = co_await std::move(task);
    // Anything but a non-empty text counts as nothing.
    if (result.typeId() != QMetaType::QString || result.toString().isEmpty())
        co_return std::nullopt;
    co_return result.toString();
}

void WebPagesObject::openWebPage(const QString& url, const QString& title)
{
    startDetached(CustomWebviewActivity::push(url, title), u"CustomWebviewActivity"_s);
}

namespace {
// The parameters are taken by value so that they stay alive across the suspension, after the QML
// caller's references are gone.
QCoro::Task<void> payAndReport(QString link, QString title, QString callback, QJSValue onResult)
{
    auto task = PaymentWebviewActivity::push(link, title, callback);
    const std::optional<QString> id = co_await std::move(task);
    // A missing or non-function callback is skipped. Otherwise it receives the id as a string, or
    // JavaScript null when there is none.
    if (onResult.isCallable())
        onResult.call({id ? QJSValue(*id) : QJSValue(QJSValue::NullValue)});
}
} // namespace

void WebPagesObject::openPayment(const QString& paymentLink, const QString& title, const QString& callbackUrl,
                                 const QJSValue& onResult)
{
    startDetached(payAndReport(paymentLink, title, callbackUrl, onResult), u"PaymentWebviewActivity"_s);
}
