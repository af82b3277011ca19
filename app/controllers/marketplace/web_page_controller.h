#pragma once
// What the two embedded web pages share: the address shown, the loading
// flag (set when the page is created), a failed load, and the rules every
// navigation, download and pop-up goes through. The pages expose no script
// bridge to the web content.

#include "core/lifecycle.h"

#include <QString>
#include <QUrl>

class WebPageController : public Controller {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    // A text shown instead of the page ("" while nothing failed).
    Q_PROPERTY(QString errorText READ errorText NOTIFY loadingChanged)
public:
    using Controller::Controller;

    QUrl url() const { return m_url; }
    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_errorText; }

    // Opens `address` in the page; anything but http or https is refused
    // with "Invalid URL: <address>".
    Q_INVOKABLE void load(const QString& address);
    // The web view reports its loads (main frame only).
    Q_INVOKABLE void loadStarted();
    Q_INVOKABLE void loadFinished(bool succeeded);
    // Loads the page again after a failure.
    Q_INVOKABLE void retry();

    // Asked by the web view for every navigation; false refuses it.
    Q_INVOKABLE virtual bool allowNavigation(const QUrl& url, bool mainFrame);
    // Downloads and pop-ups are always refused; the page reports them here.
    Q_INVOKABLE void refuseDownload(const QUrl& url);
    Q_INVOKABLE void refusePopup(const QUrl& url);

    static QString loadFailedText();

signals:
    void urlChanged();
    void loadingChanged();
    // Something the page refused (tests and the log watch these).
    void navigationRefused(const QUrl& url);
    void downloadRefused(const QUrl& url);
    void popupRefused(const QUrl& url);
    // The web view loads `url` again.
    void reloadRequested();

protected:
    void setLoading(bool loading, const QString& errorText = {});

private:
    QUrl m_url;
    bool m_loading = true;
    QString m_errorText;
};
