/*
 * Keeps an embedded web page's address, loading flag and error text, and filters what the page may
 * do. load accepts only web links, the web view reports when loads start and end, and retry asks
 * it to reload. Each of these reports is ignored while no valid address has been accepted.
 * Navigations follow WebLink::mayNavigate, while downloads and pop-ups are only logged and
 * signalled.
 */
#include "controllers/marketplace/web_page_controller.h"

#include "core/log.h"
#include "helpers/web_link.h"

using namespace Qt::StringLiterals;

QString WebPageController::loadFailedText()
{
    return u"This page could not be loaded. Check your connection and try again."_s;
}

void WebPageController::load(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!WebLink::isWebLink(url)) {
        // An invalid address clears the shown one, so loadStarted, loadFinished and retry do
        // nothing until a later valid load.
        m_url = QUrl();
        emit urlChanged();
        setLoading(false, u"Invalid URL: "_s + address);
        return;
    }
    m_url = url;
    emit urlChanged();
    setLoading(true);
}

void WebPageController::loadStarted()
{
    if (m_url.isValid())
        setLoading(true);
}

void WebPageController::loadFinished(bool succeeded)
{
    if (!m_url.isValid())
        return;
    setLoading(false, succeeded ? QString() : loadFailedText());
}

void WebPageController::retry()
{
    if (!m_url.isValid())
        return;
    setLoading(true);
    emit reloadRequested();
}

bool WebPageController::allowNavigation(const QUrl& url, bool mainFrame)
{
    if (WebLink::mayNavigate(url, mainFrame))
        return true;
    // The address may carry anything: only its scheme is logged.
    debugLog(u"WebPage: refused a navigation to a %1: address"_s.arg(url.scheme()));
    emit navigationRefused(url);
    return false;
}

void WebPageController::refuseDownload(const QUrl& url)
{
    debugLog(u"WebPage: refused a download"_s);
    emit downloadRefused(url);
}

void WebPageController::refusePopup(const QUrl& url)
{
    debugLog(u"WebPage: refused a pop-up"_s);
    emit popupRefused(url);
}

void WebPageController::setLoading(bool loading, const QString& errorText)
{
    // The flag and the text share loadingChanged; the signal is skipped only when neither of them
    // changes.
    if (m_loading == loading && m_errorText == errorText)
        return;
    m_loading = loading;
    m_errorText = errorText;
    emit loadingChanged();
}
