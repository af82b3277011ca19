#include "page_harness.h"

#include "await_task.h"

#include "constants/installation_settings.h"
#include "core/navigator.h"
#include "fake_backend.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "my_app.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "program_folder.h"
#include "services/platform/platform_channels.h"

#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>
#include <QtTest>

#include <algorithm>

PageHarness::PageHarness()
{
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    m_engine = std::make_unique<QQmlEngine>();
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(450, 800);
    m_messenger = std::make_unique<engine::BinaryMessenger>();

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
    PlatformChannels::setMessenger(m_messenger.get());
}

PageHarness::~PageHarness()
{
    // The shell goes before the engine; the Navigator forgets its stack.
    if (QQuickItem* root = MyApp::root())
        delete root;
    Navigator::instance()->resetForTests();
    PlatformChannels::setMessenger(nullptr);
}

QStringList PageHarness::windowCalls() const
{
    QStringList out;
    for (const auto& c : m_windowCalls)
        out << c.method;
    return out;
}

namespace {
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

QQuickItem* PageHarness::findItem(const QString& name) const
{
    // Pages and dialog contents hang in the item tree (dialogs under the
    // window's overlay), not always in the object tree.
    if (QQuickItem* found = findVisualChild(MyApp::root(), name))
        return found;
    return findVisualChild(m_window->contentItem(), name);
}

QObject* PageHarness::findObject(const QString& name) const
{
    QQuickItem* root = MyApp::root();
    return root ? root->findChild<QObject*>(name) : nullptr;
}

bool PageHarness::waitIdle(int timeoutMs) const
{
    QQuickItem* stack = findItem(QStringLiteral("pageStack"));
    if (!stack)
        return true;
    return QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }, timeoutMs);
}

// A click that cannot happen fails the test where it was asked for, with the
// item's name: a caller that goes on as if it had pressed would otherwise
// check what a press that never came did.
bool PageHarness::cannotClick(QQuickItem* item, const char* why)
{
    const QString name = item ? item->objectName() : QStringLiteral("(no item)");
    const QByteArray message = QStringLiteral("cannot click %1: %2").arg(name, QLatin1String(why)).toUtf8();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
    return false;
}

// The waits below run the event loop, and an item found a moment ago can go
// in the meantime (a closing dialog's button, a list row remade): it is
// watched, and a click on an item that went fails where it was asked for.
bool PageHarness::waitClickable(QQuickItem* item)
{
    if (!item)
        return cannotClick(item, "there is no such item");
    const QString name = item->objectName();
    const QPointer<QQuickItem> watched(item);
    if (!waitIdle())
        return watched ? cannotClick(item, "the page stack does not stand still") : wentAway(name);
    const bool ready = QTest::qWaitFor(
        [watched] { return !watched || (watched->isVisible() && watched->isEnabled() && watched->width() > 0); },
        10000);
    if (!watched)
        return wentAway(name);
    if (!ready)
        return cannotClick(item, item->isEnabled() ? "it is not shown" : "it stays disabled");
    return true;
}

bool PageHarness::click(QQuickItem* item)
{
    if (!waitClickable(item))
        return false;
    const QString name = item->objectName();
    const std::optional<QPointF> centre = settledCentre(item);
    if (!centre)
        return wentAway(name);
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre->toPoint());
    return true;
}

bool PageHarness::wentAway(const QString& name)
{
    const QByteArray message = QStringLiteral("cannot click %1: it went away while the click waited").arg(name).toUtf8();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
    return false;
}

namespace {
// Whether `item` is `target` or holds it.
bool onPathTo(const QQuickItem* item, const QQuickItem* target)
{
    for (const QQuickItem* i = target; i; i = i->parentItem())
        if (i == item)
            return true;
    return false;
}

// Whether a left press on `item` stops there: it takes mouse buttons, or
// it has an enabled pointer handler (a TapHandler, a DragHandler...).
bool takesPresses(const QQuickItem* item)
{
    if (item->acceptedMouseButtons() & Qt::LeftButton)
        return true;
    const QObjectList children = item->children();
    return std::any_of(children.cbegin(), children.cend(), [](const QObject* child) {
        return child->inherits("QQuickPointerHandler") && child->property("enabled").toBool();
    });
}

// Whether the popups' overlay takes a press that none of its popups took:
// only while a modal popup is open (a message or another non-modal popup
// lets it through to the page).
bool overlayBlocks(const QQuickItem* overlay)
{
    const QList<QQuickItem*> items = overlay->childItems();
    return std::any_of(items.cbegin(), items.cend(), [](const QQuickItem* popupItem) {
        const QObject* popup = popupItem->parent();
        return popup && popup->inherits("QQuickPopup") && popup->property("visible").toBool()
               && popup->property("modal").toBool();
    });
}

// The item a left press at `scene` stops at, as the window hands a press
// on: the items on top first (children before their parent, by z, the last
// one drawn first), hidden and disabled ones skipped, clipped ones only
// inside their bounds; an item that takes no presses lets it through.
// `target` (and what holds it) counts even when disabled, so that a press
// on a button that the first press disabled is seen to land on it.
QQuickItem* pressedItem(QQuickItem* item, QPointF scene, const QQuickItem* target)
{
    if (!item->isVisible() || (!item->isEnabled() && !onPathTo(item, target)))
        return nullptr;
    const bool inside = item->contains(item->mapFromScene(scene));
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* found = pressedItem(*it, scene, target))
            return found;
    if (!inside)
        return nullptr;
    if (item == target)
        return item;
    if (item->inherits("QQuickOverlay"))
        return overlayBlocks(item) ? item : nullptr;
    return takesPresses(item) ? item : nullptr;
}

// "QQuickMouseArea in \"snackbar\"": the item and the nearest name.
QString describe(const QQuickItem* item)
{
    if (!item)
        return QStringLiteral("nothing that takes a press");
    QString out = QString::fromLatin1(item->metaObject()->className());
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->objectName().isEmpty())
            return out + (i == item ? QStringLiteral(" \"%1\"") : QStringLiteral(" in \"%1\"")).arg(i->objectName());
    return out;
}
} // namespace

bool PageHarness::pressAgain(QQuickItem* item)
{
    if (!item)
        return cannotClick(item, "there is no such item");
    if (!item->isVisible() || item->width() <= 0)
        return cannotClick(item, "it is not shown");
    const QString name = item->objectName();
    const std::optional<QPointF> centre = settledCentre(item);
    if (!centre)
        return wentAway(name);
    // The press must land on the item: inside the window, and not on
    // something over it (a dialog, a message, another control).
    const QPoint point = centre->toPoint();
    if (!QRect(QPoint(0, 0), m_window->size()).contains(point)) {
        const QByteArray why = QStringLiteral("its middle (%1, %2) lies outside the window").arg(point.x()).arg(point.y()).toUtf8();
        return cannotClick(item, why.constData());
    }
    const QQuickItem* landed = pressedItem(m_window->contentItem(), QPointF(point), item);
    if (!landed || !onPathTo(item, landed)) {
        const QByteArray why = (QStringLiteral("the press at its middle lands on ") + describe(landed)).toUtf8();
        return cannotClick(item, why.constData());
    }
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, point);
    return true;
}

// Layouts place their items when the window polishes, just before its next
// frame, so an item that has only just appeared (a list filled, a dialog
// grown by it) can still move. The click goes where the item stands once two
// frames agree on it. Nothing when the item goes while the frames are awaited.
std::optional<QPointF> PageHarness::settledCentre(QQuickItem* item) const
{
    const QPointer<QQuickItem> watched(item);
    const auto centreOf = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QPointF centre = centreOf();
    for (int frames = 0; frames < 20; ++frames) {
        QSignalSpy swapped(m_window.get(), &QQuickWindow::frameSwapped);
        m_window->update();
        const bool drawn = swapped.wait(2000);
        if (!watched)
            return std::nullopt;
        if (!drawn)
            break;
        const QPointF now = centreOf();
        if (now == centre)
            break;
        centre = now;
    }
    return centre;
}

bool PageHarness::typeText(QQuickItem* input, const QString& text)
{
    if (!input || !waitIdle())
        return false;
    input->forceActiveFocus();
    if (!QTest::qWaitFor([input] { return input->hasActiveFocus(); }, 5000))
        return false;
    typeKeys(text);
    return true;
}

bool PageHarness::start(QSize size, const QString& start)
{
    m_window->resize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    return MyApp::run(m_engine.get(), m_window->contentItem(), start);
}

std::unique_ptr<PageHarness> PageHarness::open(QSize size, const QString& start, const QStringList& then,
                                               const QString& expect)
{
    auto h = std::make_unique<PageHarness>();
    if (!h->start(size, start))
        return nullptr;
    for (const QString& route : then)
        Navigator::instance()->open(route);
    if (!expect.isEmpty() && !QTest::qWaitFor([&] { return h->findItem(expect) != nullptr; }, 10000))
        return nullptr;
    return h;
}

void PageHarness::useBackend(const FakeBackend& backend, int hosts)
{
    if (hosts & ApiHost)
        qputenv("VENDROVA_API_URL", backend.apiUrl().toUtf8());
    if (hosts & GeoHost)
        qputenv("VENDROVA_GEO_API_URL", backend.apiUrl().toUtf8());
    if (hosts & AvatarHost)
        qputenv("VENDROVA_AVATAR_HOST", backend.origin().toUtf8());
    InstallationSettings::reload();
}

bool PageHarness::startSession()
{
    SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
    return awaitTask([]() -> QCoro::Task<bool> {
        co_await SessionManager::initSharedPrefrence();
        co_return true;
    }());
}

QUrl PageHarness::qmlPage(const QByteArray& qml, const QString& fileName)
{
    // Pages of a test, loaded from its own folder in the program's.
    static QTemporaryDir dir(programCacheTemplate());
    QFile page(dir.filePath(fileName));
    if (!page.open(QIODevice::WriteOnly) || page.write(qml) != qml.size())
        qWarning("cannot write %s", qPrintable(page.fileName()));
    return QUrl::fromLocalFile(page.fileName());
}

QUrl PageHarness::standInPage()
{
    static const QUrl page = qmlPage("import QtQuick\nRectangle { color: \"gray\" }\n", QStringLiteral("Stand.qml"));
    return page;
}

void PageHarness::standInRoutes(const QStringList& names, const QHash<QString, Navigator::RouteSpec>& extra)
{
    QHash<QString, Navigator::RouteSpec> routes = extra;
    for (const QString& name : names)
        routes.insert(name, {standInPage(), Navigator::Fade, {}});
    MyApp::setTestRoutes(routes);
}

void PageHarness::resetApp()
{
    ServiceRegistry::instance().reset();
    Navigator::instance()->resetForTests();
}

std::unique_ptr<PageHarness> PageHarness::openOver(QSize size, const QString& start, const QString& route,
                                                   const QVariantMap& arguments)
{
    auto h = open(size, start);
    if (!h || !h->waitIdle())
        return nullptr;
    Navigator::instance()->open(route, arguments);
    if (!waitFor([&] { return Navigator::instance()->currentRoute() == route && h->waitIdle(); }))
        return nullptr;
    return h;
}

std::unique_ptr<PageHarness> PageHarness::openPage(QSize size, const QString& start, const QUrl& page)
{
    auto h = open(size, start);
    if (!h)
        return nullptr;
    Navigator::instance()->pushPage(page);
    return h;
}

namespace {
QQuickItem* findVisual(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (wanted(item))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findVisual(child, wanted))
            return found;
    }
    return nullptr;
}

QQuickItem* findShown(QQuickWindow* window, const std::function<bool(QQuickItem*)>& wanted)
{
    if (QQuickItem* found = findVisual(MyApp::root(), wanted))
        return found;
    return findVisual(window->contentItem(), wanted);
}
} // namespace

QQuickItem* PageHarness::findByText(const QString& text) const
{
    return findShown(m_window.get(), [&](QQuickItem* item) {
        const QVariant value = item->property("text");
        return value.isValid() && value.toString() == text;
    });
}

QQuickItem* PageHarness::findByAccessibleName(const QString& name) const
{
    // Accessible.name lives on the item's attached object, one of its
    // children.
    return findShown(m_window.get(), [&](QQuickItem* item) {
        for (QObject* child : item->children()) {
            if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0
                && child->property("name").toString() == name)
                return true;
        }
        return false;
    });
}

QObject* PageHarness::waitForDialog(const QString& name, int timeoutMs) const
{
    QObject* dialog = nullptr;
    const bool opened = QTest::qWaitFor([&] {
        dialog = findObject(name);
        return dialog && dialog->property("opened").toBool();
    }, timeoutMs);
    return opened ? dialog : nullptr;
}

QString PageHarness::text(const QString& name) const
{
    QQuickItem* item = findItem(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

bool PageHarness::shown(const QString& name) const
{
    QQuickItem* item = findItem(name);
    return item && item->isVisible();
}

QQuickItem* PageHarness::create(const QByteArray& qml, const QUrl& url)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, url);
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    item->setParentItem(m_window->contentItem());
    return item;
}

bool PageHarness::waitFor(const std::function<bool()>& ready, int timeoutMs)
{
    return QTest::qWaitFor(ready, timeoutMs);
}

void PageHarness::scrollIntoView(QQuickItem* item)
{
    if (!item)
        return;
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        const double maxY = qMax(0.0, p->property("contentHeight").toDouble() - p->height());
        p->setProperty("contentY", qBound(0.0, y - p->height() / 2 + item->height() / 2, maxY));
        return;
    }
}

bool PageHarness::clickInView(QQuickItem* item)
{
    if (!waitClickable(item))
        return false;
    scrollIntoView(item);
    return click(item);
}

void PageHarness::typeKeys(const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool PageHarness::tabTo(QQuickItem* target, int most)
{
    if (!target)
        return false;
    for (int i = 0; i < most && !target->hasActiveFocus(); ++i) {
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    return target->hasActiveFocus();
}

void PageHarness::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window.get(), key, modifiers);
}

QString PageHarness::formSplitMismatch(const QString& cardName, const QString& formName, int windowWidth,
                                       qreal cardWidth) const
{
    const bool card = windowWidth > 800;
    const qreal formWidth = (card ? cardWidth : windowWidth) - 64;
    const qreal formX = card ? (windowWidth - cardWidth) / 2 + 32 : 32.0;
    return formSplitMismatch(cardName, formName, card, formWidth, formX);
}

QString PageHarness::formSplitMismatch(const QString& cardName, const QString& formName, bool card, qreal formWidth,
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
    if (qAbs(x - formX) > 1.0)
        return QStringLiteral("form at x %1 (want %2)").arg(x).arg(formX);
    return {};
}
