#pragma once
// The real pages, driven as a user drives them: a shown window, a QML engine
// and a messenger with stand-ins for the window_manager and url_launcher
// plugins (as the engine gives them to the application), the shell started
// on a route, and the means to find controls, press them, type and wait.
// A page test states its cases; opening, finding and pressing live here.

#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "core/navigator.h"
#include "engine/app_entry.h"
#include "engine/method_channel.h"

struct RecordedCall {
    QString method;
    QVariant arguments;
};

class FakeBackend;

class PageHarness {
public:
    PageHarness();
    ~PageHarness();

    // ---- Before the first page (once per test program) ----

    // Which of the program's hosts point at a fake backend.
    enum Hosts {
        ApiHost = 1,          // "api_url"
        GeoHost = 2,          // "geo_api_url"
        AvatarHost = 4,       // "avatar_host" (the backend's origin)
        MarketplaceHosts = ApiHost | GeoHost | AvatarHost,
    };
    // Points the program's hosts (`hosts`, a sum of Hosts) at `backend`.
    static void useBackend(const FakeBackend& backend, int hosts = ApiHost);
    // Session storage in memory and the preferences loaded, as at start-up.
    // False when the preferences cannot be read.
    static bool startSession();
    // A page made of `qml`, written once into this program's own temporary
    // folder as `fileName`.
    static QUrl qmlPage(const QByteArray& qml, const QString& fileName);
    // A plain grey page, for routes whose real page is not under test.
    static QUrl standInPage();
    // The routes of `names` show the stand-in page (with a fade), and the
    // routes of `extra` what they say; every other route its real page.
    static void standInRoutes(const QStringList& names, const QHash<QString, Navigator::RouteSpec>& extra = {});
    // No controller, service or page left from the case before.
    static void resetApp();

    // ---- Opening ----

    // Shows the window at `size` and runs the program from route `start`.
    // False when the window is not exposed or the program does not start.
    // For a harness set up before the program starts (a failing window
    // manager, another plugin's channel); else open() below.
    bool start(QSize size, const QString& start);

    // A shown window of `size` running the program from route `start`, then
    // the routes of `then` opened one after another. nullptr when the window
    // is not exposed, the program does not start, or the item named `expect`
    // (when given) is not found.
    static std::unique_ptr<PageHarness> open(QSize size, const QString& start, const QStringList& then = {},
                                             const QString& expect = {});
    // The program from `start`, then `route` opened with `arguments` once the
    // stack stands still; returns when `route` is on top and still. nullptr
    // when any step fails.
    static std::unique_ptr<PageHarness> openOver(QSize size, const QString& start, const QString& route,
                                                 const QVariantMap& arguments = {});
    // The program from `start`, then the QML page `page` pushed (a page with
    // no route of its own). nullptr when the window or program fails.
    static std::unique_ptr<PageHarness> openPage(QSize size, const QString& start, const QUrl& page);

    engine::AppContext* context() { return &m_context; }
    QQuickWindow* window() { return m_window.get(); }
    QQmlEngine* engine() { return m_engine.get(); }

    // Calls the window_manager stand-in received, in order.
    QStringList windowCalls() const;
    QList<RecordedCall> windowCallsWithArgs() const { return m_windowCalls; }
    void clearWindowCalls() { m_windowCalls.clear(); }

    // url_launcher: which links were asked about and opened; canLaunch
    // answers `launchable` (the client itself refuses non-web schemes).
    QStringList launched;
    // window_manager answers every call with an error when set.
    bool windowFails = false;
    QStringList asked;
    bool launchable = true;

    // ---- Finding ----

    // An item of the shell by objectName (nullptr when none).
    QQuickItem* findItem(const QString& name) const;
    // A dialog (Popup) by objectName among the shell's children.
    QObject* findObject(const QString& name) const;
    // The dialog (Popup) named `name` once it is open; nullptr when it does
    // not open in time.
    QObject* waitForDialog(const QString& name, int timeoutMs = 10000) const;
    // The first visible item whose "text" is `text` (nullptr when none).
    QQuickItem* findByText(const QString& text) const;
    // The first visible item whose Accessible.name is `name` (nullptr when
    // none): how icon-only controls are found.
    QQuickItem* findByAccessibleName(const QString& name) const;
    // The "text" of the item named `name`, or "<missing name>".
    QString text(const QString& name) const;
    // True when the item named `name` exists and is visible.
    bool shown(const QString& name) const;
    // An item made from `qml` (read as if at `url`) in the window; nullptr
    // (with the error printed) when it does not build.
    QQuickItem* create(const QByteArray& qml, const QUrl& url = QUrl(QStringLiteral("qrc:/tests/Harness.qml")));

    // ---- Acting ----
    // Each waits for the page stack to stand still (it takes no input during
    // a transition) and returns false when the item cannot be used.

    bool waitIdle(int timeoutMs = 10000) const;
    // Waits until `ready` holds (false when it does not within the time).
    static bool waitFor(const std::function<bool()>& ready, int timeoutMs = 10000);
    // A mouse click in the middle of `item`. A click that cannot happen (no
    // item, or one that is not shown or stays disabled) fails the test, with
    // the item's name, and returns false.
    [[nodiscard]] bool click(QQuickItem* item);
    // The same after scrolling the nearest Flickable so that `item` is in
    // the middle of its view.
    [[nodiscard]] bool clickInView(QQuickItem* item);
    // A mouse click in the middle of `item` whether or not it is enabled:
    // the user pressing a button again that the first press disabled. Fails
    // the test (and returns false) when the item is not shown, or when the
    // press would not land on it: its middle outside the window, or under
    // something that takes the press (a modal dialog, another control).
    [[nodiscard]] bool pressAgain(QQuickItem* item);
    // Scrolls the nearest Flickable holding `item` so that it is in view.
    static void scrollIntoView(QQuickItem* item);
    // Focuses `input` and types `text` key by key (any characters).
    bool typeText(QQuickItem* input, const QString& text);
    // Types `text` into whatever has the keyboard, key by key.
    void typeKeys(const QString& text);
    // Presses Tab until `target` has the keyboard (at most `most` times).
    bool tabTo(QQuickItem* target, int most = 12);
    // Presses and releases `key` in the window.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The sign-in pages put their form in a glass card on wide windows and
    // across the window (32 on each side) on narrow ones. Empty when the
    // card named `cardName` shows as `card` and the form named `formName`
    // has width `formWidth` at x `formX` (within a pixel); else what differs.
    QString formSplitMismatch(const QString& cardName, const QString& formName, bool card, qreal formWidth,
                              qreal formX) const;
    // The same for a window `windowWidth` wide and a card `cardWidth` wide:
    // the card shows above 800, with the form inside it; else the form is
    // as wide as the window.
    QString formSplitMismatch(const QString& cardName, const QString& formName, int windowWidth, qreal cardWidth) const;

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::optional<QPointF> settledCentre(QQuickItem* item) const;
    bool waitClickable(QQuickItem* item);
    static bool wentAway(const QString& name);
    static bool cannotClick(QQuickItem* item, const char* why);

    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    engine::AppContext m_context;
    QList<RecordedCall> m_windowCalls;
};
