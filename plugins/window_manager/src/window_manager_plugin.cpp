/*
 * Drives the registrar's QWindow from the "window_manager" channel through a static table that
 * maps each method name to a lambda taking the plugin instance. handle looks the name up, checks
 * that the window still exists, and turns an ArgumentError thrown by any argument reader into a
 * "bad-arguments" reply. The wanted size limits are kept in m_wantedMin and m_wantedMax apart from
 * the window's own limits: a non-resizable window is pinned to minimum = maximum = its size, and
 * the wanted limits must come back when it becomes resizable again. The handler reaches the plugin
 * only through a weak pointer.
 */
#include "window_manager/window_manager_plugin.h"

#include "engine/method_channel.h"

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

#include <functional>

namespace {

// The largest window side Qt accepts.
constexpr int kMaxWindowSize = (1 << 24) - 1;

// A bad argument: answered as the error "bad-arguments".
struct ArgumentError {
    // The message is prefixed with the method name and ": " in the reply.
    QString message;
};

class WindowManagerPlugin {
public:
    // The window can be null; m_window is then null and every known method answers "no-window".
    explicit WindowManagerPlugin(QWindow* window)
        : m_window(window)
    {
    }

    void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
    {
        // The table is built once on the first call and shared by every instance; its lambdas get
        // the instance as an argument.
        const auto& methods = table();
        auto it = methods.constFind(call.method);
        // The name is checked before the window, so an unknown method answers notImplemented even
        // when the window is gone.
        if (it == methods.constEnd()) {
            result->notImplemented();
            return;
        }
        if (!m_window) {
            result->error(QStringLiteral("no-window"), QStringLiteral("the engine has no window"));
            return;
        }
        // Example: setSize with width -1 answers "bad-arguments" with "setSize: width must be a
        // whole number from 0 to 16777215". Only ArgumentError is caught here.
        try {
            result->success((*it)(*this, call.arguments.toMap()));
        } catch (const ArgumentError& e) {
            result->error(QStringLiteral("bad-arguments"), call.method + QStringLiteral(": ") + e.message);
        }
    }

private:
    using Method = std::function<QVariant(WindowManagerPlugin&, const QVariantMap&)>;

    static const QHash<QString, Method>& table()
    {
        // setMinimumSize and setMaximumSize each keep the other wanted limit, so two separate
        // calls combine. isMaximizable is also true without CustomizeWindowHint, because the
        // platform's default decorations then apply.
        static const QHash<QString, Method> methods{
            {QStringLiteral("ensureInitialized"), [](auto&, auto&) { return QVariant(); }},
            {QStringLiteral("waitUntilReadyToShow"), [](auto& p, auto& a) { return p.applyOptions(a); }},
            {QStringLiteral("setSize"), [](auto& p, auto& a) { return p.setSize(sizeArg(a)); }},
            {QStringLiteral("setMinimumSize"), [](auto& p, auto& a) { return p.setLimits(sizeArg(a), p.m_wantedMax); }},
            {QStringLiteral("setMaximumSize"), [](auto& p, auto& a) { return p.setLimits(p.m_wantedMin, sizeArg(a)); }},
            {QStringLiteral("center"), [](auto& p, auto&) { return p.center(); }},
            {QStringLiteral("setResizable"), [](auto& p, auto& a) { return p.setResizable(boolArg(a, QStringLiteral("value"))); }},
            {QStringLiteral("setMaximizable"), [](auto& p, auto& a) { return p.setMaximizable(boolArg(a, QStringLiteral("value"))); }},
            {QStringLiteral("isResizable"), [](auto& p, auto&) { return QVariant(p.m_resizable); }},
            {QStringLiteral("isMaximizable"), [](auto& p, auto&) { return QVariant(p.m_window->flags().testFlag(Qt::WindowMaximizeButtonHint) || !p.m_window->flags().testFlag(Qt::CustomizeWindowHint)); }},
            {QStringLiteral("isVisible"), [](auto& p, auto&) { return QVariant(p.m_window->isVisible()); }},
            {QStringLiteral("getSize"), [](auto& p, auto&) { return QVariant(QVariantMap{{QStringLiteral("width"), p.m_window->width()}, {QStringLiteral("height"), p.m_window->height()}}); }},
            {QStringLiteral("getPosition"), [](auto& p, auto&) { const QPoint at = p.m_window->framePosition(); return QVariant(QVariantMap{{QStringLiteral("x"), at.x()}, {QStringLiteral("y"), at.y()}}); }},
            {QStringLiteral("setTitle"), [](auto& p, auto& a) { p.m_window->setTitle(stringArg(a, QStringLiteral("title"))); return QVariant(); }},
            {QStringLiteral("setBackgroundColor"), [](auto& p, auto& a) { return p.setBackgroundColor(colorArg(a, QStringLiteral("color"))); }},
            {QStringLiteral("show"), [](auto& p, auto&) { p.m_window->show(); return QVariant(); }},
            {QStringLiteral("focus"), [](auto& p, auto&) { p.m_window->raise(); p.m_window->requestActivate(); return QVariant(); }},
        };
        return methods;
    }

    // Argument readers; each refuses a missing or ill-typed value.
    static int intArg(const QVariantMap& a, const QString& key)
    {
        // Reads through double so that a whole number sent as 800.0 is accepted. A missing key,
        // 800.5, -1 and 16777216 all throw, while a string that parses as a whole number passes.
        bool ok = false;
        const QVariant v = a.value(key);
        const double d = v.toDouble(&ok);
        if (!v.isValid() || !ok || d < 0 || d > kMaxWindowSize || d != qRound64(d))
            throw ArgumentError{QStringLiteral("%1 must be a whole number from 0 to %2").arg(key).arg(kMaxWindowSize)};
        return int(d);
    }
    static QSize sizeArg(const QVariantMap& a)
    {
        return {intArg(a, QStringLiteral("width")), intArg(a, QStringLiteral("height"))};
    }
    static bool boolArg(const QVariantMap& a, const QString& key)
    {
        const QVariant v = a.value(key);
        // The type must be exactly Bool, so 1 and "true" are refused.
        if (v.typeId() != QMetaType::Bool)
            throw ArgumentError{QStringLiteral("%1 must be true or false").arg(key)};
        return v.toBool();
    }
    static QString stringArg(const QVariantMap& a, const QString& key)
    {
        const QVariant v = a.value(key);
        if (v.typeId() != QMetaType::QString)
            throw ArgumentError{QStringLiteral("%1 must be a text").arg(key)};
        return v.toString();
    }
    static QColor colorArg(const QVariantMap& a, const QString& key)
    {
        bool ok = false;
        // Example: 4278190080 (0xFF000000) is opaque black; the top byte is alpha, and a negative
        // value or one above 32 bits is refused.
        const qint64 v = a.value(key).toLongLong(&ok);
        if (!ok || v < 0 || v > 0xFFFFFFFFLL)
            throw ArgumentError{QStringLiteral("%1 must be a 32-bit ARGB value").arg(key)};
        return QColor::fromRgba(QRgb(quint32(v)));
    }

    // The options the application asks for before the window is first
    // shown, applied in the order that keeps each step valid: the window's
    // look, then its limits and size, then its place.
    QVariant applyOptions(const QVariantMap& a)
    {
        // An absent titleBarStyle counts as "normal".
        const QString style = a.value(QStringLiteral("titleBarStyle"), QStringLiteral("normal")).toString();
        if (style != QLatin1String("normal") && style != QLatin1String("hidden"))
            throw ArgumentError{QStringLiteral("titleBarStyle must be \"normal\" or \"hidden\"")};
        // Only a true skipTaskbar is refused; false or absent passes.
        if (a.value(QStringLiteral("skipTaskbar")).toBool())
            throw ArgumentError{QStringLiteral("skipTaskbar is not supported")};
        // Either width or height makes both required, because sizeArg reads both; minWidth and
        // minHeight work the same way.
        const bool hasSize = a.contains(QStringLiteral("width")) || a.contains(QStringLiteral("height"));
        const bool hasMin = a.contains(QStringLiteral("minWidth")) || a.contains(QStringLiteral("minHeight"));
        // Read everything first so that a bad value changes nothing.
        const QSize size = hasSize ? sizeArg(a) : QSize();
        const QSize min = hasMin ? QSize(intArg(a, QStringLiteral("minWidth")), intArg(a, QStringLiteral("minHeight"))) : QSize();
        const QString title = a.contains(QStringLiteral("title")) ? stringArg(a, QStringLiteral("title")) : QString();
        const bool hasColor = a.contains(QStringLiteral("backgroundColor"));
        const QColor color = hasColor ? colorArg(a, QStringLiteral("backgroundColor")) : QColor();
        // When center is present it must be a bool; false or absent skips centring.
        const bool centre = a.contains(QStringLiteral("center")) && boolArg(a, QStringLiteral("center"));

        // Set on every call: a "normal" or absent style clears the frameless flag.
        m_window->setFlag(Qt::FramelessWindowHint, style == QLatin1String("hidden"));
        if (!title.isNull())
            m_window->setTitle(title);
        if (hasColor)
            setBackgroundColor(color);
        // Example: minWidth 400 with width 300 on a resizable window ends at width 400, because
        // setSize clamps to the minimum just set.
        if (hasMin)
            setLimits(min, m_wantedMax);
        if (hasSize)
            setSize(size);
        if (centre)
            center();
        return {};
    }

    // Resizable example: with a wanted maximum of 1000x800, asking for 1200x600 gives 1000x600. A
    // fixed window ignores the wanted limits.
    QVariant setSize(QSize size)
    {
        if (!m_resizable) {
            // A fixed window stays fixed, at its new size.
            applyLimits(size, size);
            m_window->resize(size);
            return {};
        }
        m_window->resize(size.expandedTo(m_wantedMin).boundedTo(m_wantedMax));
        return {};
    }

    // On a fixed window the limits are only remembered and take effect on setResizable(true);
    // nothing checks that the minimum is at most the maximum.
    QVariant setLimits(QSize min, QSize max)
    {
        m_wantedMin = min;
        m_wantedMax = max;
        if (m_resizable)
            applyLimits(m_wantedMin, m_wantedMax);
        return {};
    }

    void applyLimits(QSize min, QSize max)
    {
        // Widen first so that neither step fights the other; Qt then brings
        // the current size inside the new limits.
        m_window->setMinimumSize(QSize(0, 0));
        m_window->setMaximumSize(QSize(kMaxWindowSize, kMaxWindowSize));
        m_window->setMaximumSize(max);
        m_window->setMinimumSize(min);
        // Qt brings a shown window inside its limits; a hidden one only
        // records them, so bring it there here.
        const QSize bounded = m_window->size().boundedTo(max).expandedTo(min);
        if (bounded != m_window->size())
            m_window->resize(bounded);
    }

    // Not resizable: the user cannot change the size (minimum = maximum =
    // the current size). Resizable again: the limits asked for come back.
    QVariant setResizable(bool value)
    {
        // Pinning uses the current size, so a later setSize on the fixed window moves both limits
        // with it.
        m_resizable = value;
        if (value)
            applyLimits(m_wantedMin, m_wantedMax);
        else
            applyLimits(m_window->size(), m_window->size());
        return {};
    }

    // Per-button hints only take effect under CustomizeWindowHint, which drops the default
    // decorations. So when that hint is first added, the usual title, menu, minimise, maximise and
    // close hints are added with it, and only the maximise button changes.
    QVariant setMaximizable(bool value)
    {
        Qt::WindowFlags f = m_window->flags();
        if (!f.testFlag(Qt::CustomizeWindowHint))
            f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
        f.setFlag(Qt::WindowMaximizeButtonHint, value);
        m_window->setFlags(f);
        return {};
    }

    // Centred in the available area of the window's screen. A window larger
    // than that area keeps its title bar on it: its top left corner never
    // goes above or left of the area (the rest hangs over the right and
    // bottom edges). A Wayland compositor places windows itself, so there it
    // does nothing.
    QVariant center()
    {
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return {};
        QScreen* screen = m_window->screen();
        if (!screen)
            return {};
        // Example: an area of 1920x1040 at 0,0 and an outer size of 800x600 give 560,220; an outer
        // width of 2000 gives x = max(0, -40) = 0.
        const QRect area = screen->availableGeometry();
        // size() is the client area; adding the frame margins gives the outer size that
        // setFramePosition places.
        const QMargins m = m_window->frameMargins();
        const QSize outer = m_window->size().grownBy(m);
        m_window->setFramePosition(QPoint(qMax(area.x(), area.x() + (area.width() - outer.width()) / 2),
                                          qMax(area.y(), area.y() + (area.height() - outer.height()) / 2)));
        return {};
    }

    QVariant setBackgroundColor(const QColor& color)
    {
        // Only Qt Quick windows have a clear colour; for any other window the call succeeds and
        // does nothing.
        auto* quick = qobject_cast<QQuickWindow*>(m_window.data());
        if (!quick)
            return {};
        // See-through needs an alpha channel, which only a window not yet
        // created can still get.
        if (color.alpha() < 255 && !quick->handle()) {
            // Example: 0x80FFFFFF has alpha 128, so an uncreated window also gets an 8-bit alpha
            // buffer; on an already created window only the colour is set.
            QSurfaceFormat format = quick->format();
            format.setAlphaBufferSize(8);
            quick->setFormat(format);
        }
        quick->setColor(color);
        return {};
    }

    // Becomes null when the window is destroyed, which handle checks before every known method.
    QPointer<QWindow> m_window;
    // The limits last asked for; the defaults mean no limit.
    QSize m_wantedMin{0, 0};
    QSize m_wantedMax{kMaxWindowSize, kMaxWindowSize};
    // isResizable answers this flag, not anything read from the window.
    bool m_resizable = true;
};

} // namespace

void WindowManagerPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    auto plugin = std::make_shared<WindowManagerPlugin>(registrar->window());
    // The handler holds only this weak pointer and never keeps the plugin alive by itself; once
    // every shared owner lets go, calls answer "no-window".
    std::weak_ptr<WindowManagerPlugin> weak = plugin;
    engine::MethodChannel(registrar->messenger(), QStringLiteral("window_manager"))
        .setMethodCallHandler([weak](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            if (auto p = weak.lock())
                p->handle(call, std::move(result));
            else
                result->error(QStringLiteral("no-window"), QStringLiteral("the window manager has been released"));
        });
    registrar->addPlugin(plugin);
}
