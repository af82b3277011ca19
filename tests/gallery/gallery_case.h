#pragma once
// One picture of the gallery (a route, a page or a widget in a state), and
// which of the processes side by side draws it.

#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <utility>

#include "core/async.h"

class FakeBackend;

// The fake backend's origin, known once the test object exists.
inline QString& galleryOrigin()
{
    static QString origin;
    return origin;
}
inline QString galleryBackendOrigin()
{
    return galleryOrigin();
}

struct GalleryCase {
    QString route;
    QVariantMap arguments;
    QSize windowSize{1200, 800};
    // Answers of the fake backend the page needs.
    std::function<void(FakeBackend&)> fixture;
    // Work before the route opens (e.g. loading a policy the page shows).
    std::function<QCoro::Task<void>()> before;
    // The most the page is given to settle (waitSettled) once its steps
    // ran, before it is pictured as it is.
    int settleMs = 400;
    // The picture's name when one route is pictured in more than one state.
    QString picture = {};
    // QML of a widget pictured on its own (instead of a route) in a window
    // of `windowSize`.
    QString widget = {};
    // A page pushed directly (not by route name) over "/login", with these
    // properties, instead of `route` (the embedded web pages).
    QUrl page = {};
    QVariantMap pageProperties = {};
    // Pictured once this holds (e.g. the web page has loaded).
    std::function<bool()> ready = {};
    // Shows an embedded web page (the process starts a web engine for it).
    bool webEngine = false;
};

// CTest runs the gallery as several processes side by side, each drawing
// its share of the cases: VENDROVA_GALLERY_SHARD="i/n". Unset, one process
// draws all.
std::pair<int, int> galleryShard();

// Which share draws each case, so that each process has about as much to
// do: every case is estimated (what opening and drawing any picture takes,
// its settling time, and waiting for it to be ready), and the cases, longest
// first, each go to the share with the least so far. The web pages stay
// together in one share: every process that shows one starts a web engine
// (Chromium) of its own, which costs more than any picture.
QList<int> galleryShares(const QList<GalleryCase>& cases, int shares);

// The picture's file name in the theme.
QString fileName(const GalleryCase& c, bool dark);
