#pragma once
// Pages of the program stood in for by a test's own small pages, on the QML
// engine that loads them (a URL interceptor): for a test of what leads to a
// page rather than of the page itself. The program is unchanged; every
// load of a stood-in page's address (a Loader's source, a pushed page)
// gets the test's page instead.

#include <QList>
#include <QPair>
#include <QPointer>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QUrl>

class StandInPages : public QQmlAbstractUrlInterceptor {
public:
    // Each pair: the program's page, the test's page shown instead.
    StandInPages(QQmlEngine* engine, QList<QPair<QUrl, QUrl>> pages) : m_engine(engine), m_pages(std::move(pages))
    {
        if (engine)
            engine->addUrlInterceptor(this);
    }
    ~StandInPages() override
    {
        if (m_engine)
            m_engine->removeUrlInterceptor(this);
    }
    StandInPages(const StandInPages&) = delete;
    StandInPages& operator=(const StandInPages&) = delete;

    QUrl intercept(const QUrl& url, DataType) override
    {
        for (const auto& [page, standIn] : std::as_const(m_pages))
            if (url.scheme() == page.scheme() && url.path() == page.path())
                return standIn;
        return url;
    }

private:
    QPointer<QQmlEngine> m_engine;
    QList<QPair<QUrl, QUrl>> m_pages;
};
