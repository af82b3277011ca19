/*
 * Answers permission and position queries from Qt Positioning's default source, or from a test
 * override when one is set. Each query makes a new source and drops it when done. currentPosition
 * waits on a single-shot timer that is fired by a position, by an error or by the time-out.
 * requestPosition runs that wait in a detached coroutine and answers through a queued
 * positionReady, tagged with the number it returned.
 */
#include "services/platform/geolocation.h"

#include "core/async.h"
#include "core/log.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {
// When this holds a value, every query answers from it and the system is not asked.
std::optional<Geolocation::Override>& override_()
{
    static std::optional<Geolocation::Override> value;
    return value;
}

std::unique_ptr<QGeoPositionInfoSource> makeSource()
{
    // Owned here with no Qt parent; null when the system offers no positioning source.
    return std::unique_ptr<QGeoPositionInfoSource>(QGeoPositionInfoSource::createDefaultSource(nullptr));
}
} // namespace

Geolocation* Geolocation::instance()
{
    static auto* geolocation = new Geolocation();
    return geolocation;
}

void Geolocation::setOverrideForTests(std::optional<Override> value)
{
    override_() = std::move(value);
}

QString Geolocation::checkPermission()
{
    if (override_())
        return override_()->permission;
    // Whether a source can be made is the whole permission test.
    return makeSource() ? u"whileInUse"_s : u"denied"_s;
}

QString Geolocation::requestPermission()
{
    return checkPermission();
}

std::optional<QGeoCoordinate> Geolocation::lastKnownPosition()
{
    if (override_())
        return override_()->lastKnown;
    auto source = makeSource();
    if (!source)
        return std::nullopt;
    const QGeoPositionInfo info = source->lastKnownPosition();
    if (!info.isValid() || !info.coordinate().isValid())
        return std::nullopt;
    return info.coordinate();
}

QCoro::Task<std::optional<QGeoCoordinate>> Geolocation::currentPosition(std::chrono::milliseconds timeout)
{
    // An override without a current function answers nothing, without touching the system.
    if (override_() && override_()->current) {
        auto task = override_()->current(timeout);
        co_return co_await std::move(task);
    }
    if (override_())
        co_return std::nullopt;
    auto source = makeSource();
    if (!source)
        co_return std::nullopt;
    // One answer: a position, an error, or the time-out (the source's own
    // time-out may never come when the service is silent).
    auto result = std::make_shared<std::optional<QGeoCoordinate>>();
    QTimer guard;
    guard.setSingleShot(true);
    // An answer fires the guard at once.
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, &guard,
                     [result, &guard](const QGeoPositionInfo& info) {
                         if (info.coordinate().isValid())
                             *result = info.coordinate();
                         guard.start(0);
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, &guard,
                     [&guard](QGeoPositionInfoSource::Error) { guard.start(0); });
    // With a 5000 ms time-out the source is asked for 5000 ms and the guard fires at 5200, leaving
    // the source's own time-out 200 ms to come first.
    source->requestUpdate(int(timeout.count()));
    guard.start(timeout + std::chrono::milliseconds(200));
    // source and guard live on the coroutine frame until this resumes; the connections use guard
    // as context, so they end with it.
    co_await qCoro(&guard, &QTimer::timeout);
    co_return *result;
}

int Geolocation::requestPosition(int timeoutMs)
{
    // Numbers start at 1 and grow by one on each call.
    const int request = ++m_nextRequest;
    // A lambda without captures: its arguments are copied into the coroutine frame and outlive
    // this call; the QPointer goes null if the object is deleted.
    auto run = [](QPointer<Geolocation> self, int request, int timeoutMs) -> QCoro::Task<void> {
        std::optional<QGeoCoordinate> position;
        const QString permission = checkPermission();
        // Any other permission skips the position, and the answer reports none found.
        if (permission == u"whileInUse"_s || permission == u"always"_s) {
            auto task = currentPosition(std::chrono::milliseconds(timeoutMs));
            position = co_await std::move(task);
        }
        if (!self)
            co_return;
        // Always after requestPosition has returned the request's number.
        const bool found = position.has_value();
        // 0.0 stands in for the coordinates when none was found; found tells the two apart.
        const double lat = found ? position->latitude() : 0.0;
        const double lng = found ? position->longitude() : 0.0;
        QMetaObject::invokeMethod(
            self, [self, request, found, lat, lng] {
                // Checked again because the object may go between posting and running.
                if (self)
                    emit self->positionReady(request, found, lat, lng);
            },
            Qt::QueuedConnection);
    };
    startDetached(run(QPointer<Geolocation>(this), request, timeoutMs), u"Geolocation"_s);
    return request;
}
