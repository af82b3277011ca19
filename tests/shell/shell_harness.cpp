/*
 * Builds a test shell with a QML engine, a sized window and a binary messenger. The messenger's
 * fake "window_manager" and "url_launcher" handlers record each call and answer it, and the
 * engine, window and messenger reach the app through a context and the platform channels. Tests
 * usually create a shell through open, which shows the window, runs the app on a start route,
 * opens more routes and waits for a named item. Lookups search the visual item tree, and click and
 * typeText wait for the page stack to go idle before sending real mouse and key events to the
 * window. The destructor deletes the app root before the engine and resets the navigator and
 * messenger.
 */
#include "shell_harness.h"

#include "constants/installation_settings.h"
#include "core/navigator.h"
#include "fake_backend.h"
#include "my_app.h"
#include "services/platform/platform_channels.h"

#include <QQuickStyle>
#include <QtTest>

ShellHarness::ShellHarness()
{
    // The style is set once per process through a static initialised by a lambda, so every later
    // harness skips it.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    m_engine = std::make_unique<QQmlEngine>();
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(450, 800);
    m_messenger = std::make_unique<engine::BinaryMessenger>();

    // Every call is logged before it is answered. With windowFails set, each call fails with an
    // error; otherwise "show" really shows the test window, methods starting with "is" answer true
    // and the rest succeed with no value.
    m_messenger->setHandler(QStringLiteral("window_manager"),
                            [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                                m_windowCalls.append({call.method, call.arguments});
                                if (windowFails) {
                                    result->error(QStringLiteral("window"), QStringLiteral("no window"));
                                    return;
                                }
                                if (call.method == QLatin1String("show"))
                                    m_window->show();
                                if (call.method.startsWith(QLatin1String("is")))
                                    result->success(true);
                                else
                                    result->success();
                            });
    // A missing "url" argument becomes an empty string. canLaunch answers with the launchable
    // flag, launch always reports true, and any other method is not implemented.
    m_messenger->setHandler(QStringLiteral("url_launcher"),
                            [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                                const QString url = call.arguments.toMap().value(QStringLiteral("url")).toString();
                                if (call.method == QLatin1String("canLaunch")) {
                                    asked << url;
                                    result->success(launchable);
                                } else if (call.method == QLatin1String("launch")) {
                                    launched << url;
                                    result->success(true);
                                } else {
                                    result->notImplemented();
                                }
                            });
    m_context.messenger = m_messenger.get();
    m_context.qmlEngine = m_engine.get();
    m_context.view = m_window.get();
    // The destructor sets this back to null.
    PlatformChannels::setMessenger(m_messenger.get());
}

ShellHarness::~ShellHarness()
{
    // The shell goes before the engine; the Navigator forgets its stack.
    if (QQuickItem* root = MyApp::root())
        delete root;
    // This runs after the root is deleted, so no page still refers to the cleared stack.
    Navigator::instance()->resetForTests();
    PlatformChannels::setMessenger(nullptr);
}

// Gives only the method names, in call order; the arguments stay in m_windowCalls.
QStringList ShellHarness::windowCalls() const
{
    QStringList out;
    for (const auto& c : m_windowCalls)
        out << c.method;
    return out;
}

namespace {
// Depth-first pre-order search by objectName that checks a parent before its children, returns the
// first match and returns null for a null item.
QQuickItem* findVisualChild(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findVisualChild(child, name))
            return found;
    }
    return nullptr;
}
} // namespace

QQuickItem* ShellHarness::findItem(const QString& name) const
{
    // Pages and dialog contents hang in the item tree (dialogs under the
    // window's overlay), not always in the object tree.
    if (QQuickItem* found = findVisualChild(MyApp::root(), name))
        return found;
    // Falls back to the window's content item, which also covers the overlay where dialogs live.
    return findVisualChild(m_window->contentItem(), name);
}

QObject* ShellHarness::findObject(const QString& name) const
{
    QQuickItem* root = MyApp::root();
    return root ? root->findChild<QObject*>(name) : nullptr;
}

// Returns true at once when there is no "pageStack"; otherwise waits up to timeoutMs for its busy
// property to turn false.
bool ShellHarness::waitIdle(int timeoutMs) const
{
    QQuickItem* stack = findItem(QStringLiteral("pageStack"));
    if (!stack)
        return true;
    return QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }, timeoutMs);
}

bool ShellHarness::click(QQuickItem* item)
{
    if (!item || !waitIdle())
        return false;
    // Waits up to ten seconds for the item to become ready; zero width counts as not yet laid out.
    if (!QTest::qWaitFor([item] { return item->isVisible() && item->isEnabled() && item->width() > 0; }, 10000))
        return false;
    // For example, a 100x40 item whose top-left is at scene (10,20) is clicked at (60,40).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

bool ShellHarness::typeText(QQuickItem* input, const QString& text)
{
    if (!input || !waitIdle())
        return false;
    input->forceActiveFocus();
    if (!QTest::qWaitFor([input] { return input->hasActiveFocus(); }, 5000))
        return false;
    // Each character goes as its own key click with Qt::Key_unknown, so only the text carries it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    return true;
}

// Returns null if the window is never exposed, the app fails to start or expect is not found
// within ten seconds. Routes in then are opened one after another without waiting between them.
std::unique_ptr<ShellHarness> ShellHarness::open(QSize size, const QString& start, const QStringList& then,
                                                 const QString& expect)
{
    auto h = std::make_unique<ShellHarness>();
    h->window()->resize(size);
    h->window()->show();
    if (!QTest::qWaitForWindowExposed(h->window()))
        return nullptr;
    if (!MyApp::run(h->engine(), h->window()->contentItem(), start))
        return nullptr;
    for (const QString& route : then)
        Navigator::instance()->open(route);
    if (!expect.isEmpty() && !QTest::qWaitFor([&] { return h->findItem(expect) != nullptr; }, 10000))
        return nullptr;
    return h;
}

void ShellHarness::useBackend(const FakeBackend& backend)
{
    // Points the API URL variable at the fake backend, then reloads the installation settings.
    qputenv("VENDROVA_API_URL", backend.apiUrl().toUtf8());
    InstallationSettings::reload();
}

// Returns an empty string when the layout matches, otherwise a message naming the first mismatch.
QString ShellHarness::formSplitMismatch(const QString& cardName, const QString& formName, bool card, qreal formWidth,
                                        qreal formX) const
{
    if (!waitIdle())
        return QStringLiteral("the page stack does not stand still");
    QQuickItem* glass = findItem(cardName);
    QQuickItem* form = findItem(formName);
    if (!glass || !form)
        return QStringLiteral("no %1 or no %2").arg(cardName, formName);
    const bool settled = QTest::qWaitFor(
        [&] { return glass->isVisible() == card && qFuzzyCompare(form->width(), formWidth); }, 5000);
    if (!settled)
        return QStringLiteral("card shown %1 (want %2), form width %3 (want %4)")
            .arg(glass->isVisible())
            .arg(card)
            .arg(form->width())
            .arg(formWidth);
    const qreal x = form->mapToScene(QPointF(0, 0)).x();
    // The tolerance is one pixel: with formX 200, x 200.8 passes and 201.5 fails.
    if (qAbs(x - formX) > 1.0)
        return QStringLiteral("form at x %1 (want %2)").arg(x).arg(formX);
    return {};
}
