#pragma once
// A stand-in for the geolocator plugin on a messenger's "geolocator"
// channel: a permission, an optional last known position and an optional
// current position (none: the plugin's "timeout" error, after a short
// wait). It records the calls it answered. Install it after the messenger
// exists; it must outlive the messenger or be removed with remove().

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <optional>
#include <utility>

#include "engine/method_channel.h"

class FakeGeolocator {
public:
    using Position = std::pair<double, double>;

    QString permission = QStringLiteral("whileInUse");
    std::optional<Position> lastKnown;
    std::optional<Position> current;
    QList<engine::MethodCall> calls;

    void install(engine::BinaryMessenger* messenger)
    {
        m_messenger = messenger;
        if (!messenger)
            return;
        messenger->setHandler(QStringLiteral("geolocator"),
                              [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                                  calls << call;
                                  answer(call, std::move(result));
                              });
    }
    void remove()
    {
        if (m_messenger)
            m_messenger->setHandler(QStringLiteral("geolocator"), {});
        m_messenger = nullptr;
    }
    ~FakeGeolocator() { remove(); }

    // The arguments of the last call of `method` (empty when none).
    QVariantMap lastArguments(const QString& method) const
    {
        for (auto it = calls.crbegin(); it != calls.crend(); ++it)
            if (it->method == method)
                return it->arguments.toMap();
        return {};
    }

private:
    static QVariantMap fix(const Position& p)
    {
        return {{QStringLiteral("latitude"), p.first}, {QStringLiteral("longitude"), p.second},
                {QStringLiteral("accuracy"), 10.0}, {QStringLiteral("timestamp"), qint64(0)}};
    }
    void answer(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
    {
        const QString& m = call.method;
        if (m == QLatin1String("checkPermission") || m == QLatin1String("requestPermission"))
            return result->success(permission);
        if (m == QLatin1String("isLocationServiceEnabled"))
            return result->success(permission != QLatin1String("denied"));
        if (m == QLatin1String("getLastKnownPosition"))
            return result->success(lastKnown ? QVariant(fix(*lastKnown)) : QVariant());
        if (m == QLatin1String("getCurrentPosition")) {
            if (current)
                return result->success(fix(*current));
            // The time limit passes without a fix.
            auto* pending = result.release();
            QTimer::singleShot(100, [pending] {
                pending->error(QStringLiteral("timeout"), QStringLiteral("No position within the time limit"));
                delete pending;
            });
            return;
        }
        result->notImplemented();
    }

    QPointer<engine::BinaryMessenger> m_messenger;
};
