#pragma once
// A window, a QML engine and a messenger with stand-ins for the
// window_manager and url_launcher plugins, as the engine would give them to
// the application.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "engine/app_entry.h"
#include "engine/method_channel.h"

struct RecordedCall {
    QString method;
    QVariant arguments;
};

class FakeBackend;

class ShellHarness {
public:
    ShellHarness();
    ~ShellHarness();

    // A shown window of `size` running the program from route `start`, then
    // the routes of `then` opened one after another. nullptr when the window
    // is not exposed, the program does not start, or the item named `expect`
    // (when given) is not found.
    static std::unique_ptr<ShellHarness> open(QSize size, const QString& start, const QStringList& then = {},
                                              const QString& expect = {});

    // Points the program's backend address at `backend`.
    static void useBackend(const FakeBackend& backend);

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

    // Finds an item of the shell by objectName (nullptr when none).
    QQuickItem* findItem(const QString& name) const;
    // Finds a dialog (Popup) by objectName among the shell's children.
    QObject* findObject(const QString& name) const;

    // Driving pages as a user would. Each waits for the page stack to stand
    // still (it takes no input during a transition) and returns false when
    // the item cannot be used.
    bool waitIdle(int timeoutMs = 10000) const;
    bool click(QQuickItem* item);
    // Focuses `input` and types `text` key by key (any characters).
    bool typeText(QQuickItem* input, const QString& text);

    // The sign-in pages put their form in a glass card on wide windows and
    // across the window (32 on each side) on narrow ones. Empty when the
    // card named `cardName` shows as `card` and the form named `formName`
    // has width `formWidth` at x `formX` (within a pixel); else what differs.
    QString formSplitMismatch(const QString& cardName, const QString& formName, bool card, qreal formWidth,
                              qreal formX) const;

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    engine::AppContext m_context;
    QList<RecordedCall> m_windowCalls;
};
