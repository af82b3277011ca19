// The whole program from the keyboard, as a screen reader user meets it:
// against the demo backend (its own process on loopback), each demo role
// signs in on the sign-in page and every page of that role is walked with
// real Tab presses. On every page: each item that takes the focus has a
// name and a role a reader can announce, Tab reaches every visible enabled
// control (and nothing that acts only on a click stands in for one), the
// focus never gets stuck, and the focused item is on screen, inside the
// window and inside the viewport of every list or scroll view around it.
// What fails is listed as "page: item: fault".
#include <QAccessible>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "accessibility_checks.h"
#include "await_task.h"
#include "storage/database/app_database.h"
#include "storage/database/database_executor.h"
#include "storage/local_repository.h"
#include "services/sync/power_sync_service.h"
#include "api/api_client.h"
#include "api/auth_api.h"
#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "controllers/business/billing/payments_controller.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/shell.h"
#include "core/snackbar.h"
#include "my_app.h"
#include "page_harness.h"
#include "services/cart_service.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {

// A subclass only to ask whether a signal has a handler.
struct SignalPeek : QObject {
    using QObject::isSignalConnected;
};

bool hasHandler(QObject* object, const char* signature)
{
    const int index = object->metaObject()->indexOfSignal(signature);
    if (index < 0)
        return false;
    return static_cast<SignalPeek*>(object)->isSignalConnected(object->metaObject()->method(index));
}

bool isA(const QQuickItem* item, std::initializer_list<const char*> classes)
{
    for (const char* c : classes)
        if (item->inherits(c))
            return true;
    return false;
}

// Shown: visible along its whole parent chain, with a size, and not faded out.
bool isShown(const QQuickItem* item)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (up->opacity() <= 0.01)
            return false;
    return true;
}

// The first shown item named `name` below `root` (a page may hold two of a
// name, one hidden: the rail's and the drawer's entries).
QQuickItem* findShown(QQuickItem* root, const QString& name)
{
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == name && isShown(child))
            return child;
        if (QQuickItem* found = findShown(child, name))
            return found;
    }
    return nullptr;
}

// A control inside another that takes the focus for it (a combo box's
// field, a spin box's buttons) is the outer one's part.
bool insideControl(const QQuickItem* item)
{
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (isA(up, {"QQuickComboBox", "QQuickSpinBox", "QQuickAbstractButton", "QQuickTextField"}))
            return true;
    return false;
}

// The part of `item` a user can see: its rectangle cut by the window and by
// every Flickable (and every clipping item) around it, in scene coordinates.
QRectF seenPart(const QQuickItem* item, const QQuickWindow* window)
{
    QRectF seen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    seen &= QRectF(QPointF(0, 0), window->size());
    for (const QQuickItem* up = item->parentItem(); up && !seen.isEmpty(); up = up->parentItem())
        if (up->clip() || up->inherits("QQuickFlickable"))
            seen &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    return seen;
}

// Whether as much of `item` shows as could: all of it, or as much as its
// tightest viewport holds when it is larger.
bool onScreen(const QQuickItem* item, const QQuickWindow* window)
{
    QRectF room = QRectF(QPointF(0, 0), window->size());
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->clip() || up->inherits("QQuickFlickable"))
            room &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    const QRectF seen = seenPart(item, window);
    const qreal wantW = qMin(item->width(), room.width());
    const qreal wantH = qMin(item->height(), room.height());
    return seen.width() >= wantW - 1.5 && seen.height() >= wantH - 1.5;
}

// The name a reader announces: the item's Accessible.name, else what the
// toolkit names it by once a reader listens (a button by its words, a combo
// box by its choice). A field is named by its label, never by its
// placeholder alone.
QString readName(QQuickItem* item)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
    if (name.isEmpty() && item->inherits("QQuickAbstractButton"))
        name = item->property("text").toString().trimmed();
    if (name.isEmpty() && item->inherits("QQuickComboBox"))
        name = item->property("displayText").toString().trimmed();
    return name;
}

QString describe(QQuickItem* item)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    QString name = iface ? iface->text(QAccessible::Name) : QString();
    if (name.isEmpty())
        name = item->property("text").toString();
    QString out = QString::fromLatin1(item->metaObject()->className()).section(u'_', 0, 0);
    if (!item->objectName().isEmpty())
        out += u" \""_s + item->objectName() + u'"';
    else
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
            if (!up->objectName().isEmpty()) {
                out += u" in \""_s + up->objectName() + u'"';
                break;
            }
    if (!name.isEmpty())
        out += u" '"_s + name.left(40) + u'\'';
    return out;
}

// A toolkit control that tells a reader it is only text (a figure drawn as
// a tile that opens nothing).
bool readAsText(QQuickItem* item)
{
    // Drawn as a button but neither taking the focus nor answering the
    // pointer's hover: a figure or a line of text in a button's frame (the
    // toolkit of this Qt hands such a button its own role whatever the
    // page says).
    if (item->inherits("QQuickAbstractButton") && item->property("focusPolicy").toInt() == Qt::NoFocus
        && !item->property("hoverEnabled").toBool())
        return true;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    if (iface && iface->role() == QAccessible::StaticText)
        return true;
    // The role the page gave it (Accessible.role), as the toolkit may not
    // have handed it to the tree yet.
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property("role").toInt() == QAccessible::StaticText;
    return false;
}

// The first shown item below `root` whose name starts with `prefix` (the
// rows of a list, named after their index or their record).
QQuickItem* findShownPrefixed(QQuickItem* root, const QString& prefix)
{
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName().startsWith(prefix) && isShown(child))
            return child;
        if (QQuickItem* found = findShownPrefixed(child, prefix))
            return found;
    }
    return nullptr;
}

// The object named `name` below `root`, through both its children and its
// child items: a popup declared in a list's row belongs to the row, which
// the list made without an owner of its own, so the window's own children
// do not hold it.
QObject* findDeep(QObject* root, const QString& name)
{
    QList<QObject*> todo{root};
    QSet<QObject*> done;
    while (!todo.isEmpty()) {
        QObject* o = todo.takeFirst();
        if (done.contains(o))
            continue;
        done.insert(o);
        if (o != root && o->objectName() == name)
            return o;
        todo += o->children();
        if (auto* item = qobject_cast<QQuickItem*>(o))
            for (QQuickItem* child : item->childItems())
                todo << child;
    }
    return nullptr;
}

// A row of a list that is one stop of Tab as a whole (a picture gallery):
// its current row takes the focus and the arrow keys reach the others, so a
// row the list has made ahead of time is reached too.
bool oneStopRow(const QQuickItem* row)
{
    const QQuickItem* content = row->parentItem();
    if (!content || !content->parentItem() || !content->parentItem()->inherits("QQuickListView"))
        return false;
    const auto rows = content->childItems();
    return std::any_of(rows.begin(), rows.end(), [](const QQuickItem* r) { return r->activeFocusOnTab(); });
}

// Items below `root` that a user would take for controls: the toolkit's
// buttons, fields, boxes and sliders; and, reported apart, items that act
// on a click (a MouseArea or TapHandler with a handler) but are none of
// those: a label made to act as a button.
void collectControls(QQuickItem* root, QList<QQuickItem*>& controls, QList<QQuickItem*>& pointerOnly)
{
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (!isShown(child))
            continue;
        if (child->isEnabled() && !insideControl(child)) {
            const bool editable = isA(child, {"QQuickTextInput", "QQuickTextEdit"})
                && !child->property("readOnly").toBool();
            if ((editable || isA(child, {"QQuickAbstractButton", "QQuickComboBox", "QQuickSpinBox", "QQuickSlider"}))
                && !readAsText(child))
                controls << child;
            if (child->inherits("QQuickMouseArea") && child->parentItem() && child->parentItem()->isEnabled()
                && (hasHandler(child, "clicked(QQuickMouseEvent*)") || hasHandler(child, "pressed(QQuickMouseEvent*)"))) {
                QQuickItem* owner = child->parentItem();
                // A surface that takes a click anywhere on the window (to
                // drop the focus, to close what is open) is no control.
                const QSizeF whole = owner->window() ? QSizeF(owner->window()->size()) : QSizeF();
                const bool everywhere = owner->width() >= whole.width() && owner->height() >= whole.height();
                bool reachable = false;
                for (const QQuickItem* up = owner; up && !reachable; up = up->parentItem())
                    reachable = up->activeFocusOnTab() || oneStopRow(up);
                if (!everywhere && !reachable && !isA(owner, {"QQuickControl", "QQuickTextInput", "QQuickTextEdit"})
                    && !insideControl(child))
                    pointerOnly << owner;
            }
        }
        collectControls(child, controls, pointerOnly);
    }
}

struct WalkResult {
    QStringList faults;
    int stops = 0;
};

// Tab pressed through the page until the focus comes back to where it
// started, at most `most` times.
WalkResult walkPage(PageHarness& h, const QString& page, int most = 400)
{
    WalkResult out;
    QQuickWindow* window = h.window();
    QList<QQuickItem*> found;
    QList<QQuickItem*> pointerOnly;
    // With a dialog or sheet open, Tab stays in it: its controls are the
    // page walked; those behind it are out of reach by design.
    QQuickItem* root = window->contentItem();
    for (QQuickItem* child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay"))
            for (QQuickItem* popup : child->childItems())
                if (popup->inherits("QQuickPopupItem") && isShown(popup))
                    root = popup;
    collectControls(root, found, pointerOnly);
    QList<QPointer<QQuickItem>> controls;
    for (QQuickItem* item : found)
        controls << item;
    for (QQuickItem* item : pointerOnly)
        out.faults << page + u": "_s + describe(item) + u": acts on a click but Tab never reaches it"_s;

    // Lists and grids make and drop their rows as they scroll: every item
    // kept is watched, and one that has gone is forgotten.
    QList<QPointer<QQuickItem>> visited;
    const auto seen = [&](QQuickItem* item) {
        for (const auto& v : visited)
            if (v == item)
                return true;
        return false;
    };
    QPointer<QQuickItem> first;
    QPointer<QQuickItem> previous = window->activeFocusItem();
    QString previousName = previous ? readName(previous) : QString();
    int innerStops = 0;
    for (int i = 0; i < most; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* now = window->activeFocusItem();
        if (!now || now == window->contentItem()) {
            out.faults << page + u": the focus left every item after "_s
                    + (previous ? describe(previous) : u"the start"_s);
            break;
        }
        // Tab may stay on one item that holds several stops (the links of
        // a sentence), each announced by its own name; one that stays
        // and announces the same again is a trap.
        if (now == previous && visited.size() + 1 < controls.size()) {
            const QString name = readName(now);
            if (name == previousName || ++innerStops > 8) {
                out.faults << page + u": "_s + describe(now) + u": Tab stays on it (a trap)"_s;
                break;
            }
            previousName = name;
            ++out.stops;
            continue;
        }
        previousName = readName(now);
        if (!first)
            first = now;
        else if (now == first)
            break;
        if (seen(now)) {
            out.faults << page + u": "_s + describe(now) + u": Tab goes round without coming back to "_s
                    + (first ? describe(first) : u"the first"_s) + u" (a trap)"_s;
            break;
        }
        visited << now;
        previous = now;
        ++out.stops;

        // A control of the toolkit carries its own role (a button, a field,
        // a tab), handed to the tree once a reader listens; any other item
        // that takes the focus has the role its page gives it, or none.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(now);
        const QString name = readName(now);
        const QAccessible::Role role = iface ? iface->role() : QAccessible::NoRole;
        if (name.isEmpty())
            out.faults << page + u": "_s + describe(now) + u": no accessible name"_s;
        // A reader reads the name as it stands: markup in it is read out.
        static const QRegularExpression markup(u"<[a-zA-Z/][^>]*>"_s);
        if (name.contains(markup))
            out.faults << page + u": "_s + describe(now) + u": its name holds markup"_s;
        if (!isA(now, {"QQuickControl", "QQuickTextInput", "QQuickTextEdit"}) && (role == QAccessible::NoRole || role == QAccessible::Client))
            out.faults << page + u": "_s + describe(now) + u": no accessible role"_s;
        // A focus that changes a control's look may lay its row out anew
        // (a chip grows, a flow wraps): judged once the layout has caught up.
        const QPointer<QQuickItem> watched(now);
        if (!onScreen(now, window)
            && !QTest::qWaitFor([&] { return !watched || onScreen(watched, window); }, 2000) && watched) {
            out.faults << page + u": "_s + describe(now) + u": focused off screen"_s;
            if (qEnvironmentVariableIsSet("VENDROVA_WALK_PICTURES"))
                window->grabWindow().save(QDir::temp().filePath(u"walk-off-%1.png"_s.arg(page).replace(u' ', u'_')));
        }
    }
    for (const QPointer<QQuickItem>& control : controls) {
        if (!control || seen(control))
            continue;
        // A field's own text input is reached through its field.
        bool reached = false;
        for (const auto& v : visited)
            if (v && (v->isAncestorOf(control) || control->isAncestorOf(v)))
                reached = true;
        if (!reached)
            out.faults << page + u": "_s + describe(control) + u": Tab never reaches it"_s;
    }
    return out;
}

// Whether every popup stands still: shown whole, or gone. A drawer that is
// still sliding shut after its entry was pressed shows its entries and holds
// the focus, so a page walked then would count them as its own.
bool popupsSettled(QQuickWindow* window)
{
    QList<QObject*> popups;
    for (QObject* root : {static_cast<QObject*>(window), static_cast<QObject*>(MyApp::root())}) {
        if (!root)
            continue;
        for (QObject* o : root->findChildren<QObject*>())
            if (o->inherits("QQuickPopup") && !popups.contains(o))
                popups << o;
    }
    for (QObject* popup : std::as_const(popups))
        if (popup->property("visible").toBool() && !popup->property("opened").toBool())
            return false;
    return true;
}

// Whether the page has settled: no busy indicator running where it shows
// (a list's "more to come" indicator past its end is not seen).
bool busy(QQuickItem* root)
{
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (!isShown(child))
            continue;
        if (child->inherits("QQuickBusyIndicator") && child->property("running").toBool() && child->window()
            && !seenPart(child, child->window()).isEmpty())
            return true;
        if (busy(child))
            return true;
    }
    return false;
}

} // namespace

class TestKeyboardWalk : public QObject {
    Q_OBJECT
    QProcess m_backend;
    QString m_apiUrl;
    QString m_outsideUrl;
    QString m_socketUrl;
    QStringList m_faults;
    QTemporaryDir m_dir;
    int m_databases = 0;
    PowerSyncService* m_sync = nullptr;

    QString startBackend(QProcess& process)
    {
        process.setProgram(qEnvironmentVariable("VENDROVA_BUILD_DIR") + u"/tools/vendrova_demo_backend"_s);
        process.setArguments({u"--listings"_s, u"60"_s});
        process.start();
        if (!process.waitForStarted(10000))
            return {};
        QByteArray out;
        if (!QTest::qWaitFor([&] { return (out += process.readAllStandardOutput()).count('\n') >= 3; }, 30000))
            return {};
        QHash<QString, QString> lines;
        for (const QString& line : QString::fromUtf8(out).split(u'\n'))
            lines.insert(line.section(u'=', 0, 0), line.section(u'=', 1).trimmed());
        m_outsideUrl = lines.value(u"outside_url"_s);
        m_socketUrl = lines.value(u"socket_url"_s);
        return lines.value(u"api_url"_s);
    }

    // Two listings of two businesses of the feed, as the cards hand them to
    // the cart.
    QList<QVariantMap> twoStores()
    {
        QNetworkRequest request(QUrl(m_apiUrl + u"/marketplace/feed?limit=60&page=1"_s));
        std::unique_ptr<QNetworkReply> reply(ApiClient::network()->get(request));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return {};
        QList<QVariantMap> out;
        QSet<QString> businesses;
        for (const QJsonValue& v : QJsonDocument::fromJson(reply->readAll()).object().value("data").toArray()) {
            const QJsonObject listing = v.toObject();
            const QString business = listing.value("business_id").toString();
            if (listing.value("item_type").toString() == u"SERVICE"_s || businesses.contains(business))
                continue;
            businesses.insert(business);
            out << listing.toVariantMap();
            if (out.size() == 2)
                break;
        }
        return out;
    }

    // A service of the feed sold in packages, with reviews.
    QString serviceWithPackages()
    {
        QNetworkRequest request(QUrl(m_apiUrl + u"/marketplace/feed?limit=60&page=1"_s));
        std::unique_ptr<QNetworkReply> reply(ApiClient::network()->get(request));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return {};
        for (const QJsonValue& v : QJsonDocument::fromJson(reply->readAll()).object().value("data").toArray()) {
            const QJsonObject listing = v.toObject();
            if (listing.value("item_type").toString() == u"SERVICE"_s
                && listing.value("pricing_model").toString() == u"PACKAGES_TIER"_s
                && listing.value("reviews_count").toInt() > 0)
                return listing.value("id").toString();
        }
        return {};
    }

    std::unique_ptr<PageHarness> signIn(const QString& email, const QString& landing, QSize size)
    {
        auto h = PageHarness::open(size, u"/login"_s);
        if (!h)
            return nullptr;
        if (!h->typeText(h->findItem(u"emailFieldInput"_s), email)
            || !h->typeText(h->findItem(u"passwordFieldInput"_s), u"whatever 123"_s)
            || !h->click(h->findItem(u"loginButton"_s)))
            return nullptr;
        if (!PageHarness::waitFor([] { return Navigator::instance()->stackNames() == QStringList{u"/business-home"_s}
                                              || Navigator::instance()->stackNames() == QStringList{u"/marketplace-home"_s}; },
                                  15000))
            return nullptr;
        if (Navigator::instance()->stackNames().constFirst() != landing)
            return nullptr;
        return h;
    }

    // Waits for the page to settle, walks it and keeps what it found.
    void walk(PageHarness& h, const QString& page, int most = 400)
    {
        h.waitIdle();
        // Loading ends in a page or its error; either is walked.
        PageHarness::waitFor([&] { return !busy(h.window()->contentItem()); }, 10000);
        if (!PageHarness::waitFor([&] { return popupsSettled(h.window()); }, 10000))
            m_faults << page + u": a popup never stops opening or closing"_s;
        // The layouts brought up to date, as the next frame would (a sheet's
        // flow of chips wraps only then): walked as a user sees it.
        h.window()->grabWindow();
        a11y::listen();
        const WalkResult result = walkPage(h, page, most);
        if (result.stops == 0)
            m_faults << page + u": Tab reaches nothing"_s;
        m_faults << result.faults;
    }

    // Each fault on a line of its own; the case fails when there is any.
    void report()
    {
        for (const QString& fault : std::as_const(m_faults))
            qWarning().noquote() << "keyboard walk:" << fault;
        QVERIFY2(m_faults.isEmpty(), qPrintable(u"%1 faults, listed above as \"keyboard walk: page: item: fault\""_s.arg(m_faults.size())));
    }

    // The page on top of the program's stack.
    static QString top()
    {
        const QStringList names = Navigator::instance()->stackNames();
        return names.isEmpty() ? QString() : names.constLast();
    }

    // Presses `name` (the first shown item whose name starts so, scrolled into view
    // as a user would) once it shows, and waits for `route` on top.
    bool pressInto(PageHarness& h, const QString& name, const QString& route)
    {
        QQuickItem* item = nullptr;
        if (!PageHarness::waitFor([&] { return (item = findShownPrefixed(h.window()->contentItem(), name)); }, 15000)) {
            qWarning() << "not shown:" << name << "on" << Navigator::instance()->stackNames();
            return false;
        }
        if (!h.clickInView(item))
            return false;
        const bool opened = PageHarness::waitFor([&] { return top() == route; }, 15000);
        if (!opened)
            qWarning() << "did not open:" << route << "stack" << Navigator::instance()->stackNames();
        return opened;
    }

    // Presses `name` once it shows and waits for `shown` to show.
    bool pressAndWait(PageHarness& h, const QString& name, const QString& shown)
    {
        QQuickItem* item = nullptr;
        if (!PageHarness::waitFor([&] { return (item = findShownPrefixed(h.window()->contentItem(), name)); }, 15000)) {
            qWarning() << "not shown:" << name << "on" << Navigator::instance()->stackNames();
            shot(h, name);
            return false;
        }
        if (!h.clickInView(item))
            return false;
        QQuickItem* target = nullptr;
        const bool opened = PageHarness::waitFor([&] { return (target = findShownPrefixed(h.window()->contentItem(), shown)) != nullptr; }, 15000);
        if (!opened) {
            qWarning() << "did not show:" << shown << "stack" << Navigator::instance()->stackNames();
            shot(h, shown);
            return false;
        }
        // A page pushed onto the stack exists before its transition starts:
        // walked then, the page below it would still be on screen. Wait
        // until the stack's current page holds what was shown, and the
        // stack stands still.
        if (QQuickItem* stack = h.findItem(QStringLiteral("pageStack")); stack && stack->isAncestorOf(target)) {
            const QPointer<QQuickItem> shownItem(target);
            const bool current = PageHarness::waitFor([&] {
                auto* page = qvariant_cast<QQuickItem*>(stack->property("currentItem"));
                return shownItem && page && (page == shownItem || page->isAncestorOf(shownItem))
                       && !stack->property("busy").toBool();
            }, 15000);
            if (!current) {
                qWarning() << "not the current page:" << shown << "stack" << Navigator::instance()->stackNames();
                return false;
            }
        }
        return true;
    }

    // Presses `name` and waits for the dialog or sheet `dialog` it opens
    // to have opened (risen, its transition over).
    bool openSheet(PageHarness& h, const QString& name, const QString& dialog)
    {
        QQuickItem* item = nullptr;
        if (!PageHarness::waitFor([&] { return (item = findShownPrefixed(h.window()->contentItem(), name)); }, 15000)) {
            qWarning() << "not shown:" << name << "on" << Navigator::instance()->stackNames();
            shot(h, name);
            return false;
        }
        // A button is pressed; any other item that opens something (a pill
        // of its own making) is opened from the keyboard, as it takes no
        // press of the toolkit's.
        if (item->inherits("QQuickAbstractButton")) {
            if (!h.clickInView(item))
                return false;
        } else {
            item->forceActiveFocus(Qt::TabFocusReason);
            h.pressKey(Qt::Key_Return);
        }
        const bool opened = PageHarness::waitFor([&] {
            QObject* found = h.findObject(dialog);
            if (!found)
                found = findDeep(h.window()->contentItem(), dialog);
            return found && found->property("opened").toBool();
        }, 15000);
        if (!opened) {
            qWarning() << "did not open:" << dialog;
            shot(h, dialog);
            return false;
        }
        return true;
    }

    // Waits until no dialog or sheet is open.
    bool sheetsClosed(PageHarness& h)
    {
        return PageHarness::waitFor([&] {
            for (QQuickItem* child : h.window()->contentItem()->childItems())
                if (child->inherits("QQuickOverlay"))
                    for (QQuickItem* popupItem : child->childItems())
                        if (popupItem->inherits("QQuickPopupItem") && popupItem->isVisible())
                            return false;
            return true;
        });
    }

    // The business's catalogue in the local database, as after the first
    // pull. The workspace may have started its own first pull, which this
    // one does not wait for: the catalogue is there once no pull runs.
    bool pullCatalogue()
    {
        awaitTask(m_sync->syncFromRemote(true));
        return PageHarness::waitFor([&] { return !m_sync->isSyncing(); }, 30000);
    }

    void shot(PageHarness& h, const QString& name)
    {
        h.window()->grabWindow().save(QDir::temp().filePath(u"walk-"_s + name + u".png"_s));
    }

    // Signed out, as at start-up: no session, no page, a new local
    // database and its sync.
    void startAfresh()
    {
        ServiceRegistry::instance().reset();
        Navigator::instance()->resetForTests();
        SessionManager::clearSession();
        SessionManager::preferences()->remove(u"sync_cursors"_s);
        Snackbar::instance()->dismiss();
        // The program's one local database and its sync, as at start-up.
        auto* db = new AppDatabase(m_dir.filePath(u"walk-%1.db"_s.arg(++m_databases)));
        ServiceRegistry::instance().put<AppDatabase>(db, true);
        m_sync = ServiceRegistry::instance().put<PowerSyncService>(new PowerSyncService(db, SessionManager::preferences()), true);
    }

private slots:
    void initTestCase()
    {
        m_apiUrl = startBackend(m_backend);
        QVERIFY2(m_apiUrl.startsWith(u"http://127.0.0.1:"_s), "the demo backend did not start");
        QVERIFY(m_outsideUrl.startsWith(u"http://127.0.0.1:"_s));
        QVERIFY(m_socketUrl.isEmpty() || m_socketUrl.startsWith(u"http://127.0.0.1:"_s));
        qputenv("VENDROVA_API_URL", m_apiUrl.toUtf8());
        // Pictures, avatars and tiles from the demo's own outside services;
        // the live chat at the demo's (or, when it is off, at the backend,
        // which answers no socket): nothing leaves the machine.
        for (const char* name : {"VENDROVA_AVATAR_HOST", "VENDROVA_TILE_HOST", "VENDROVA_PLACEHOLDER_IMAGE_URL"})
            qputenv(name, m_outsideUrl.toUtf8());
        qputenv("VENDROVA_SOCKET_URL", (m_socketUrl.isEmpty() ? m_apiUrl : m_socketUrl).toUtf8());
        InstallationSettings::reload();
        ApiClient::resetForTests();
        QVERIFY(PageHarness::startSession());
        MyApp::registerControllers();
        // The icon font, so that the bars are as wide as a user sees them.
        AppTheme::loadFonts();
        // A reader listens from the start: every item joins the tree as it
        // is made, buttons named after their words.
        a11y::listen();
    }

    void cleanupTestCase()
    {
        ApiClient::network()->clearConnectionCache();
        m_backend.terminate();
        m_backend.waitForFinished(10000);
        for (const char* name : {"VENDROVA_API_URL", "VENDROVA_AVATAR_HOST", "VENDROVA_TILE_HOST",
                                 "VENDROVA_PLACEHOLDER_IMAGE_URL", "VENDROVA_SOCKET_URL"})
            qunsetenv(name);
        InstallationSettings::reload();
    }

    void init()
    {
        m_faults.clear();
        startAfresh();
    }

    void cleanup()
    {
        ServiceRegistry::instance().reset();
        Navigator::instance()->resetForTests();
    }

    // Every tab of the business home of each business role.
    void businessRoles_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("admin") << u"admin@vendrova.test"_s;
        QTest::newRow("cashier") << u"cashier@vendrova.test"_s;
        QTest::newRow("inventory manager") << u"stock@vendrova.test"_s;
        QTest::newRow("sales rep") << u"rep@vendrova.test"_s;
    }
    void businessRoles()
    {
        QFETCH(QString, email);
        auto h = signIn(email, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(pullCatalogue());
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        const QVariantList tabs = home->visibleTabs();
        QVERIFY(!tabs.isEmpty());
        for (const QVariant& tab : tabs) {
            const QString key = tab.toMap().value(u"key"_s).toString();
            home->navigateToTabKey(key);
            walk(*h, email.section(u'@', 0, 0) + u" / "_s + key);
        }
        report();
    }

    // The shopper's pages: the home, a listing (opened from its card with
    // Enter), all the categories, every entry of the side rail, the cart and
    // the checkout of two stores; wide with the rail and narrow with the
    // drawer and bottom bar.
    void shopper_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(450, 800);
    }
    void shopper()
    {
        QFETCH(QSize, size);
        CartService::instance()->clearCart();
        auto h = signIn(u"walker@example.org"_s, u"/marketplace-home"_s, size);
        QVERIFY(h);
        const bool narrow = size.width() < 600;
        const QString prefix = narrow ? u"narrow "_s : QString();
        walk(*h, prefix + u"home"_s, 120);

        // A listing card opened with the keyboard: its page, walked.
        QQuickItem* card = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (card = findShown(h->window()->contentItem(), u"listingCard"_s)); }));
        card->forceActiveFocus(Qt::TabFocusReason);
        h->pressKey(Qt::Key_Return);
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"listingDetailView"_s) != nullptr; }));
        walk(*h, prefix + u"listing"_s);
        // Its pictures are one stop of Tab; Right shows the next and keeps
        // the focus on it.
        QQuickItem* gallery = findShown(h->window()->contentItem(), u"listingGallery"_s);
        if (gallery && gallery->property("count").toInt() > 1) {
            auto* current = gallery->property("currentItem").value<QQuickItem*>();
            QVERIFY(current);
            current->forceActiveFocus(Qt::TabFocusReason);
            h->pressKey(Qt::Key_Right);
            QTRY_COMPARE(gallery->property("currentIndex").toInt(), 1);
            auto* next = gallery->property("currentItem").value<QQuickItem*>();
            QVERIFY(next && next != current && next->hasActiveFocus());
        }
        // All the categories.
        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());
        Navigator::instance()->open(u"/marketplace-all-categories"_s);
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"allCategoriesActivity"_s) != nullptr; }));
        walk(*h, prefix + u"all categories"_s);

        // The rail's and the drawer's entries, each opened and walked.
        const QStringList entries{u"Inbox"_s, u"Orders"_s, u"Wallets"_s, u"Quotes"_s,
                                  u"Voucher"_s, u"Favorites"_s, u"Profile"_s, u"Settings"_s};
        for (const QString& entry : entries) {
            Navigator::instance()->replaceAll(u"/marketplace-home"_s);
            QVERIFY(h->waitIdle());
            if (narrow) {
                QVERIFY(h->click(h->findByAccessibleName(u"Open menu"_s)));
                const bool open = PageHarness::waitFor([&] {
                    QQuickItem* e = findShown(h->window()->contentItem(), u"menuEntry_"_s + entry);
                    return e && onScreen(e, h->window());
                });
                if (!open)
                    shot(*h, u"drawer"_s);
                QVERIFY(open);
            }
            QQuickItem* item = nullptr;
            QVERIFY2(PageHarness::waitFor([&] { return (item = findShown(h->window()->contentItem(), u"menuEntry_"_s + entry)); }),
                     qPrintable(entry));
            QVERIFY(h->click(item));
            walk(*h, prefix + entry);
        }

        // The cart and the checkout with two stores.
        const QList<QVariantMap> listings = twoStores();
        QCOMPARE(listings.size(), 2);
        for (const QVariantMap& l : listings)
            QVERIFY(CartService::instance()->addToCart(l));
        // "Added to Cart" goes by itself; the walk is of the pages.
        Snackbar::instance()->dismiss();
        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());
        Navigator::instance()->open(u"/marketplace-cart"_s);
        QVERIFY(PageHarness::waitFor([&] { return h->findItem(u"incrementButton"_s) != nullptr; }));
        walk(*h, prefix + u"cart"_s);
        // On from the keyboard: Tab to the button, Enter.
        QQuickItem* proceed = h->findItem(u"proceedToCheckoutButton"_s);
        QVERIFY(proceed);
        QVERIFY(h->tabTo(proceed, 40));
        h->pressKey(Qt::Key_Return);
        const bool checkout = PageHarness::waitFor([&] { return h->findItem(u"checkoutGroup_1"_s) != nullptr; }, 15000);
        if (!checkout) {
            shot(*h, u"checkout"_s);
            qWarning() << "stack" << Navigator::instance()->stackNames() << proceed->isVisible() << proceed->metaObject()->className();
        }
        QVERIFY(checkout);
        walk(*h, prefix + u"checkout"_s);
        CartService::instance()->clearCart();
        report();
    }
    // Before signing in: the sign-in page, and registration opened from it.
    void signInPages()
    {
        auto h = PageHarness::open({1280, 800}, u"/login"_s);
        QVERIFY(h);
        QVERIFY(PageHarness::waitFor([&] { return h->findItem(u"loginButton"_s) != nullptr; }));
        walk(*h, u"sign-in"_s);
        QVERIFY(pressInto(*h, u"registerButton"_s, u"/register"_s));
        walk(*h, u"registration"_s);
        report();
    }

    // Signing in with two-factor on: the sign-in asks for the code, and
    // the code given signs in.
    void twoFactorSignIn()
    {
        const QString email = u"twofactor@example.org"_s;
        auto h = signIn(email, u"/marketplace-home"_s, {1280, 800});
        QVERIFY(h);
        // Two-factor turned on for the account (the profile's set-up).
        const ResultMap setup = awaitTask(AuthApi::setup2fa());
        QCOMPARE(setup.value("status", std::string()), "success");
        const ResultMap verified = awaitTask(AuthApi::verify2fa(u"123456"_s));
        QCOMPARE(verified.value("status", std::string()), "success");

        h.reset();
        startAfresh();
        h = PageHarness::open({1280, 800}, u"/login"_s);
        QVERIFY(h);
        QVERIFY(h->typeText(h->findItem(u"emailFieldInput"_s), email));
        QVERIFY(h->typeText(h->findItem(u"passwordFieldInput"_s), u"whatever 123"_s));
        QVERIFY(h->click(h->findItem(u"loginButton"_s)));
        QVERIFY(h->waitForDialog(u"twoFactorDialog"_s, 15000));
        walk(*h, u"sign-in two-factor code"_s);
        QVERIFY(h->typeText(h->findItem(u"twoFactorCodeInput"_s), u"123456"_s));
        QVERIFY(h->tabTo(h->findItem(u"twoFactorVerifyButton"_s), 10));
        h->pressKey(Qt::Key_Return);
        QVERIFY(PageHarness::waitFor([] { return Navigator::instance()->stackNames() == QStringList{u"/marketplace-home"_s}; }, 15000));
        QVERIFY(SessionManager::isLoggedIn());
        report();
    }

    // The shopper's pages a press away: a category and the
    // create-business form from the home, a store from a listing's "Visit Store", a sub-order from the orders
    // list and a conversation from the inbox.
    void shopperPages()
    {
        auto h = signIn(u"walker@example.org"_s, u"/marketplace-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(pressInto(*h, u"categoryItem_0"_s, u"/marketplace-category"_s));
        walk(*h, u"category"_s);

        // "Create Store" on the home: the create-business form.
        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());
        QVERIFY(pressAndWait(*h, u"createStoreButton"_s, u"createBusinessActivity"_s));
        walk(*h, u"create business"_s);
        // Its map takes the pin from the arrow keys: Right moves it east,
        // Up north, each reported to the form.
        QQuickItem* map = findShown(h->window()->contentItem(), u"createBusinessMap"_s);
        QVERIFY(map);
        QSignalSpy picked(map, SIGNAL(locationPicked(double,double)));
        map->forceActiveFocus(Qt::TabFocusReason);
        const double lng = map->property("pinLongitude").toDouble();
        const double lat = map->property("pinLatitude").toDouble();
        h->pressKey(Qt::Key_Right);
        QCOMPARE(picked.size(), 1);
        QVERIFY(map->property("pinLongitude").toDouble() > lng);
        QVERIFY(map->property("hasPin").toBool());
        h->pressKey(Qt::Key_Up);
        QCOMPARE(picked.size(), 2);
        QVERIFY(map->property("pinLatitude").toDouble() > lat);

        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());
        QVERIFY(pressInto(*h, u"listingCard"_s, u"/marketplace-listing-detail"_s));
        QVERIFY(pressInto(*h, u"visitStoreButton"_s, u"/business-storefront"_s));
        walk(*h, u"storefront"_s);

        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(findShown(h->window()->contentItem(), u"menuEntry_Orders"_s)));
        QVERIFY(pressInto(*h, u"subOrderCard_0"_s, u"/customer-sub-order-detail"_s));
        walk(*h, u"sub-order"_s);

        // A disputed sub-order: its dispute panel, and "Escalate to Human
        // Review"'s confirmation on the one whose dispute may be escalated.
        bool escalated = false;
        for (int card = 0; card < 2 && !escalated; ++card) {
            Navigator::instance()->replaceAll(u"/marketplace-home"_s);
            QVERIFY(h->waitIdle());
            QVERIFY(h->click(findShown(h->window()->contentItem(), u"menuEntry_Orders"_s)));
            QVERIFY(pressAndWait(*h, u"ordersTab_DISPUTED"_s, u"subOrderCard_0"_s));
            QVERIFY(PageHarness::waitFor([&] { return !busy(h->window()->contentItem()); }));
            QVERIFY(pressInto(*h, u"subOrderCard_%1"_s.arg(card), u"/customer-sub-order-detail"_s));
            QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"disputePanel"_s) != nullptr; }));
            walk(*h, u"dispute %1"_s.arg(card));
            // The arbitrator's reasoning opens from the keyboard too.
            if (QQuickItem* reasoning = findShownPrefixed(h->window()->contentItem(), u"timelineReasoning_"_s)) {
                reasoning->forceActiveFocus(Qt::TabFocusReason);
                QVERIFY(!reasoning->property("expanded").toBool());
                h->pressKey(Qt::Key_Return);
                QVERIFY(reasoning->property("expanded").toBool());
            }
            if (findShown(h->window()->contentItem(), u"escalateButton"_s)) {
                QVERIFY(pressAndWait(*h, u"escalateButton"_s, u"confirmDelete"_s));
                QVERIFY(PageHarness::waitFor([&] {
                    QQuickItem* confirm = findShown(h->window()->contentItem(), u"confirmDelete"_s);
                    return confirm && onScreen(confirm, h->window());
                }));
                walk(*h, u"escalation confirmation"_s);
                h->pressKey(Qt::Key_Escape);
                escalated = true;
            }
        }
        QVERIFY2(escalated, "no disputed sub-order offers escalation");

        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(findShown(h->window()->contentItem(), u"menuEntry_Inbox"_s)));
        QVERIFY(pressInto(*h, u"conversation_0"_s, u"/chat-detail"_s));
        walk(*h, u"chat"_s);
        report();
    }

    // The business's sub-order, opened with "View Details" on its orders.
    void businessPages()
    {
        auto h = signIn(u"admin@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"orders"_s);
        QVERIFY(pressInto(*h, u"viewDetailsButton"_s, u"/business-sub-order-detail"_s));
        walk(*h, u"business sub-order"_s);

        QVERIFY(pullCatalogue());
        const auto backHome = [&](const QString& tab) {
            Navigator::instance()->replaceAll(u"/business-home"_s);
            QVERIFY(h->waitIdle());
            QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
            home->navigateToTabKey(tab);
        };
        backHome(u"inventory"_s);
        QVERIFY(pressAndWait(*h, u"addListing"_s, u"listingFormView"_s));
        walk(*h, u"new listing form"_s);
        backHome(u"inventory"_s);
        QVERIFY(pressAndWait(*h, u"listingMenu"_s, u"listingEdit"_s));
        QVERIFY(pressAndWait(*h, u"listingEdit"_s, u"adjustStockButton"_s));
        walk(*h, u"listing form"_s);
        QVERIFY(pressAndWait(*h, u"adjustStockButton"_s, u"adjustQuantityField"_s));
        walk(*h, u"Adjust Stock"_s);
        h->pressKey(Qt::Key_Escape);

        backHome(u"suppliers"_s);
        // A supplier's card shows its actions once opened.
        QVERIFY(pressAndWait(*h, u"supplierHeader_"_s, u"restockFromSupplier_"_s));
        QVERIFY(pressAndWait(*h, u"restockFromSupplier_"_s, u"restockFormView"_s));
        walk(*h, u"restock form"_s);
        backHome(u"suppliers"_s);
        QVERIFY(pressAndWait(*h, u"restockHistoryButton"_s, u"restockHistoryView"_s));
        walk(*h, u"restock history"_s);

        report();
    }

    // The payout road of the business's billing page, as an administrator
    // with no payout account takes it: "Add Bank" and its sheet, the code
    // sheet that follows, and, the account verified, "Withdraw" and its
    // sheet.
    void payoutSheets()
    {
        auto h = signIn(u"admin@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"billing"_s);
        QVERIFY(openSheet(*h, u"addBankButton"_s, u"bankAccountSheet"_s));
        walk(*h, u"bank account sheet"_s);

        // A bank from the list with the arrow keys, the number typed; the
        // holder's name is looked up.
        QQuickItem* bank = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (bank = findShown(h->window()->contentItem(), u"bankPicker"_s)); }));
        bank->forceActiveFocus(Qt::TabFocusReason);
        h->pressKey(Qt::Key_Down);
        QTRY_VERIFY(bank->property("currentIndex").toInt() >= 0);
        QVERIFY(h->typeText(h->findItem(u"bankAccountNumberInput"_s), u"0123456789"_s));
        QVERIFY(PageHarness::waitFor([&] { return !h->text(u"bankAccountHolderInput"_s).isEmpty(); }));
        QVERIFY(h->tabTo(h->findItem(u"bankSendButton"_s), 20));
        h->pressKey(Qt::Key_Return);
        QVERIFY(h->waitForDialog(u"bankVerifySheet"_s, 15000));
        walk(*h, u"bank code sheet"_s);
        QVERIFY(h->typeText(h->findItem(u"bankVerifyOtpInput"_s), u"123456"_s));
        h->pressKey(Qt::Key_Return);
        QVERIFY(sheetsClosed(*h));
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"verifyBankButton"_s) == nullptr
                                                  && findShown(h->window()->contentItem(), u"bankAccountBox"_s); }));

        QVERIFY(openSheet(*h, u"withdrawButton"_s, u"withdrawalSheet"_s));
        walk(*h, u"withdrawal sheet"_s);
        // With an amount the fee and the total show, and Submit is on.
        QVERIFY(h->typeText(h->findItem(u"withdrawalAmount"_s), u"1000"_s));
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"withdrawalSummary"_s) != nullptr; }));
        walk(*h, u"withdrawal sheet with an amount"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // A shopper's paid order: one store's listing checked out from the
    // wallet, the success dialog, and the order's page from its "View
    // Order".
    void paidOrder()
    {
        CartService::instance()->clearCart();
        auto h = signIn(u"payer@example.org"_s, u"/marketplace-home"_s, {1280, 800});
        QVERIFY(h);
        const QList<QVariantMap> listings = twoStores();
        QVERIFY(!listings.isEmpty());
        QVERIFY(CartService::instance()->addToCart(listings.constFirst()));
        Snackbar::instance()->dismiss();
        Navigator::instance()->open(u"/marketplace-cart"_s);
        QVERIFY(pressAndWait(*h, u"proceedToCheckoutButton"_s, u"checkoutGroup_0"_s));
        // The wallet chosen and the order placed from the keyboard.
        QQuickItem* wallet = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (wallet = findShown(h->window()->contentItem(), u"gateway_wallet"_s)); }));
        QVERIFY(h->tabTo(wallet, 60));
        h->pressKey(Qt::Key_Space);
        QTRY_VERIFY(wallet->property("checked").toBool());
        QQuickItem* place = nullptr;
        QVERIFY(PageHarness::waitFor([&] {
            place = findShown(h->window()->contentItem(), u"placeOrderButton"_s);
            return place && place->isEnabled();
        }, 15000));
        QVERIFY(h->tabTo(place, 60));
        h->pressKey(Qt::Key_Return);
        QVERIFY(h->waitForDialog(u"checkoutSuccessDialog"_s, 15000));
        walk(*h, u"order placed"_s);
        QVERIFY(h->tabTo(h->findItem(u"viewOrderDetailsButton"_s), 20));
        h->pressKey(Qt::Key_Return);
        QVERIFY(PageHarness::waitFor([&] { return top() == u"/customer-order-detail"_s; }, 15000));
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"subOrderCard_0"_s) != nullptr; }, 15000));
        walk(*h, u"order"_s);
        CartService::instance()->clearCart();
        report();
    }

    // A dispute from both sides: a shopper disputes the sub-order Ada's
    // Corner Store delivered (the dispute page, before and after adding a
    // text); then, signed out, the store's administrator opens it from its
    // "Disputed" orders, with its dispute panel, and answers it (the
    // evidence page from "Submit Evidence", and the business's response
    // page, which the program opens by route).
    void disputeBothSides()
    {
        auto h = signIn(u"disputer@example.org"_s, u"/marketplace-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(pressAndWait(*h, u"menuEntry_Orders"_s, u"ordersTab_DELIVERED"_s));
        QVERIFY(pressAndWait(*h, u"ordersTab_DELIVERED"_s, u"subOrderCard_0"_s));
        QVERIFY(PageHarness::waitFor([&] { return !busy(h->window()->contentItem()); }));
        QVERIFY(pressInto(*h, u"subOrderCard_0"_s, u"/customer-sub-order-detail"_s));
        QVERIFY(pressInto(*h, u"disputeButton"_s, u"/dispute-initiation"_s));
        walk(*h, u"dispute opening"_s);
        QVERIFY(h->typeText(h->findItem(u"evidenceTextField"_s), u"The jar arrived broken."_s));
        QVERIFY(pressAndWait(*h, u"addTextButton"_s, u"evidenceItem_0"_s));
        walk(*h, u"dispute opening with a text"_s);
        QVERIFY(h->click(h->findItem(u"submitEvidenceButton"_s)));
        QVERIFY(PageHarness::waitFor([&] { return top() == u"/customer-sub-order-detail"_s; }, 15000));
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"disputePanel"_s) != nullptr; }, 15000));

        h.reset();
        startAfresh();
        h = signIn(u"admin@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"orders"_s);
        QVERIFY(pressAndWait(*h, u"businessOrdersTab_DISPUTED"_s, u"businessOrderCard_0"_s));
        QVERIFY(PageHarness::waitFor([&] { return !busy(h->window()->contentItem()); }));
        QVERIFY(pressInto(*h, u"viewDetailsButton"_s, u"/business-sub-order-detail"_s));
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"disputePanel"_s) != nullptr; }, 15000));
        walk(*h, u"business dispute"_s);
        QVERIFY(pressInto(*h, u"disputeEvidenceButton"_s, u"/dispute-initiation"_s));
        const QString disputeId = Navigator::instance()->currentArguments().value(u"dispute_id"_s).toString();
        QVERIFY(!disputeId.isEmpty());
        walk(*h, u"business evidence"_s);
        Navigator::instance()->back();
        QVERIFY(PageHarness::waitFor([&] { return top() == u"/business-sub-order-detail"_s; }));
        QVERIFY(h->waitIdle());
        Navigator::instance()->open(u"/business-dispute-response"_s, {{u"dispute_id"_s, disputeId}});
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"businessDisputeResponseActivity"_s) != nullptr; }));
        QVERIFY(h->waitIdle());
        walk(*h, u"business dispute response"_s);
        report();
    }

    // The first start: the introduction's slides, each reached with its
    // "Next" from the keyboard.
    void firstRun()
    {
        auto h = PageHarness::open({1280, 800}, u"/onboarding"_s);
        QVERIFY(h);
        QQuickItem* pager = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (pager = findShown(h->window()->contentItem(), u"onboardingPager"_s)); }));
        QQuickItem* intro = findShown(h->window()->contentItem(), u"onboardingActivity"_s);
        QVERIFY(intro);
        const int slides = pager->property("count").toInt();
        QVERIFY(slides > 1);
        for (int slide = 0; slide < slides; ++slide) {
            QTRY_COMPARE(intro->property("current").toInt(), slide);
            QVERIFY(PageHarness::waitFor([&] { return !pager->property("moving").toBool() && pager->property("target").toInt() < 0; }));
            walk(*h, u"introduction %1"_s.arg(slide + 1));
            if (slide + 1 < slides) {
                QVERIFY(h->tabTo(h->findItem(u"nextButton"_s), 10));
                h->pressKey(Qt::Key_Return);
            }
        }
        report();
    }

    // The account's dialogs and sheets: the profile in its editing mode,
    // two-factor set-up and identity verification from the profile, the
    // password sheet and the account deletion dialog from the settings.
    void accountDialogs()
    {
        auto h = signIn(u"account@example.org"_s, u"/marketplace-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(pressAndWait(*h, u"menuEntry_Profile"_s, u"editProfileButton"_s));
        QVERIFY(PageHarness::waitFor([&] { return !busy(h->window()->contentItem()); }));
        QVERIFY(pressAndWait(*h, u"editProfileButton"_s, u"saveProfileButton"_s));
        walk(*h, u"profile editing"_s);

        QVERIFY(openSheet(*h, u"twoFactorSwitch"_s, u"twoFactorSetupDialog"_s));
        walk(*h, u"two-factor set-up"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));

        QVERIFY(openSheet(*h, u"verifyIdentityButton"_s, u"kycFeeDialog"_s));
        walk(*h, u"identity verification fee"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));

        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());
        QVERIFY(pressAndWait(*h, u"menuEntry_Settings"_s, u"changePasswordRow"_s));
        QVERIFY(openSheet(*h, u"changePasswordRow"_s, u"changePasswordSheet"_s));
        walk(*h, u"change password"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        QVERIFY(openSheet(*h, u"deleteAccountButton"_s, u"deleteAccountDialog"_s));
        walk(*h, u"delete account"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // A sale at the counter, as a cashier makes it: a barcode typed and
    // added with Enter, the counter with its line, the price and customer
    // dialogs, and after the checkout the receipt's questions (no printer:
    // save it as a PDF, and where).
    void counterSale()
    {
        auto h = signIn(u"cashier@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(pullCatalogue());
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"pos"_s);
        QQuickItem* search = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (search = findShown(h->window()->contentItem(), u"posSearchField"_s)); }));
        QVERIFY(h->typeText(search, u"semolina"_s));
        const bool found = PageHarness::waitFor([&] { return findShownPrefixed(h->window()->contentItem(), u"posResult_"_s) != nullptr; });
        if (!found)
            shot(*h, u"counter-search"_s);
        QVERIFY(found);
        h->pressKey(Qt::Key_Return);
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"posLine_0"_s) != nullptr; }));
        // "Added to Cart" is read out and goes by itself; the walk is of the page.
        Snackbar::instance()->dismiss();
        walk(*h, u"counter with a sale"_s);

        QVERIFY(openSheet(*h, u"posEditPrice_0"_s, u"posEditPriceDialog"_s));
        walk(*h, u"counter price"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        QVERIFY(openSheet(*h, u"posNewCustomer"_s, u"posAddCustomerDialog"_s));
        walk(*h, u"counter customer"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));

        QQuickItem* submit = findShown(h->window()->contentItem(), u"posSubmitCheckout"_s);
        QVERIFY(submit);
        QVERIFY(h->tabTo(submit, 80));
        h->pressKey(Qt::Key_Return);
        QVERIFY(h->waitForDialog(u"noPrinterConfiguredDialog"_s, 15000));
        walk(*h, u"receipt without a printer"_s);
        QVERIFY(h->tabTo(h->findItem(u"savePdfButton"_s), 10));
        h->pressKey(Qt::Key_Return);
        QVERIFY(h->waitForDialog(u"saveReceiptDialog"_s, 15000));
        walk(*h, u"receipt file"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // A barcode two listings share: the counter asks which one was
    // scanned. No two demo listings share one, so one listing takes the
    // other's in the local catalogue, as a business may have entered it.
    void counterBarcodeChoice()
    {
        auto h = signIn(u"cashier@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(pullCatalogue());
        auto* db = ServiceRegistry::instance().find<AppDatabase>();
        QVERIFY(db);
        const QString code = u"6151234000015"_s;
        const int changed = awaitTask(db->run([code](DatabaseExecutor& ex) {
            ex.execute(u"UPDATE listings SET barcode = ? WHERE barcode = ?"_s, {code, u"6151234000022"_s});
            return ex.changes();
        }));
        QCOMPARE(changed, 1);
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"pos"_s);
        QQuickItem* search = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (search = findShown(h->window()->contentItem(), u"posSearchField"_s)); }));
        QVERIFY(h->waitIdle());
        // The scanner types the code in one burst and ends it with Enter.
        search->forceActiveFocus(Qt::TabFocusReason);
        for (const QChar c : code)
            QTest::keyClick(h->window(), c.toLatin1());
        h->pressKey(Qt::Key_Return);
        QVERIFY(h->waitForDialog(u"posBarcodeChoiceDialog"_s, 15000));
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"posChoice_1"_s) != nullptr; }));
        walk(*h, u"counter barcode choice"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        // Escape picks none: nothing was added to the sale.
        QVERIFY(!findShown(h->window()->contentItem(), u"posLine_0"_s));
        report();
    }

    // The administrator's dialogs and sheets, each opened with its button
    // on its tab (and, on a tab of tabs, its inner tab; for a menu's entry,
    // the menu), walked and closed with Escape.
    void businessDialogs_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("innerTab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("staff invitation") << "settings" << "settingsTab_Staff" << "addStaffButton" << "addStaffDialog";
        QTest::newRow("new branch") << "settings" << "settingsTab_Locations" << "addLocationButton" << "addLocationDialog";
        QTest::newRow("new supplier") << "suppliers" << "" << "addSupplierButton" << "addSupplierDialog";
        QTest::newRow("new customer") << "customers" << "" << "addCustomerButton" << "addCustomerDialog";
        QTest::newRow("new category") << "inventory" << "inventoryTab_Categories" << "categoriesTabAdd" << "addCategoryDialog";
        QTest::newRow("new subcategory") << "inventory" << "inventoryTab_Subcategories" << "subcategoriesTabAdd"
                                         << "addSubcategoryDialog";
        QTest::newRow("quote price") << "quotes" << "" << "submitPriceButton" << "quoteReplySheet";
        QTest::newRow("quote rejection") << "quotes" << "" << "rejectQuoteButton" << "rejectQuoteDialog";
        QTest::newRow("sale") << "sales" << "" << "saleCard_0" << "saleDetailsSheet";
        QTest::newRow("sales period") << "sales" << "" << "salesRangePill" << "salesRangeDialog";
        QTest::newRow("rep payout") << "salesrep" << "" << "payButton" << "payoutMethodDialog";
        QTest::newRow("ad credit") << "campaigns" << "" << "fundAdCreditButton" << "adFundingSheet";
        QTest::newRow("new campaign") << "campaigns" << "" << "newCampaignButton" << "adLaunchSheet";
        QTest::newRow("in transit") << "orders" << "" << "markInTransitButton" << "confirmInTransitDialog";
        QTest::newRow("delivery PIN") << "orders" << "businessOrdersTab_SHIPPED" << "markDeliveredButton" << "deliveryPinDialog";
        QTest::newRow("listing menu") << "inventory" << "" << "listingMenu" << "listingCardMenu";
        QTest::newRow("listing deletion") << "inventory" << "listingMenu" << "listingDelete" << "deleteListingDialog";
        QTest::newRow("branch removal") << "settings" << "settingsTab_Locations" << "removeLocationButton" << "removeLocationDialog";
        QTest::newRow("category deletion") << "inventory" << "inventoryTab_Categories" << "rowDelete" << "deleteCategoryDialog";
        QTest::newRow("staff card menu") << "settings" << "settingsTab_Staff" << "staffMenuButton_0" << "staffMenu_0";
        QTest::newRow("staff removal") << "settings" << "settingsTab_Staff,staffMenuButton_1" << "staffRemove"
                                       << "removeStaffDialog";
    }
    void businessDialogs()
    {
        QFETCH(QString, tab);
        QFETCH(QString, innerTab);
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        auto h = signIn(u"admin@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(pullCatalogue());
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(tab);
        // The presses before the button (an inner tab, a menu), each
        // waiting for the next to show.
        const QStringList presses = innerTab.isEmpty() ? QStringList() : innerTab.split(u',');
        for (qsizetype i = 0; i < presses.size(); ++i)
            QVERIFY(pressAndWait(*h, presses.at(i), i + 1 < presses.size() ? presses.at(i + 1) : button));
        if (!PageHarness::waitFor([&] { return !busy(h->window()->contentItem()); }))
            shot(*h, u"busy"_s);
        QVERIFY(!busy(h->window()->contentItem()));
        QVERIFY(openSheet(*h, button, dialog));
        walk(*h, QString::fromUtf8(QTest::currentDataTag()));
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // The shopper's sheets and dialogs: the account menu, the location
    // filter, a service's reviews, quote request and package booking, and
    // on a paid sub-order the delivery extension, the receipt confirmation
    // and, received, an item's review.
    void shopperSheets()
    {
        auto h = signIn(u"sheets@example.org"_s, u"/marketplace-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(openSheet(*h, u"avatarButton"_s, u"accountMenu"_s));
        walk(*h, u"account menu"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        QVERIFY(openSheet(*h, u"locationChip"_s, u"locationFilterSheet"_s));
        walk(*h, u"location filter"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));

        const QString service = serviceWithPackages();
        QVERIFY(!service.isEmpty());
        Navigator::instance()->open(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, service}});
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"bookServiceButton"_s) != nullptr; }));
        QVERIFY(h->waitIdle());
        const QList<std::pair<QString, QString>> listingSheets{{u"ratingRow"_s, u"reviewsSheet"_s},
                                                               {u"requestQuoteButton"_s, u"quoteRequestSheet"_s},
                                                               {u"bookServiceButton"_s, u"packageBookingSheet"_s}};
        for (const auto& [button, sheet] : listingSheets) {
            QVERIFY2(openSheet(*h, button, sheet), qPrintable(sheet));
            walk(*h, sheet);
            h->pressKey(Qt::Key_Escape);
            QVERIFY(sheetsClosed(*h));
        }

        // A sub-order of the tab `tab`, opened from the orders.
        const auto openSubOrder = [&](const QString& tab) {
            Navigator::instance()->replaceAll(u"/marketplace-home"_s);
            QVERIFY(h->waitIdle());
            QVERIFY(pressAndWait(*h, u"menuEntry_Orders"_s, u"ordersTab_"_s + tab));
            QVERIFY(pressAndWait(*h, u"ordersTab_"_s + tab, u"subOrderCard_0"_s));
            QVERIFY(PageHarness::waitFor([&] { return !busy(h->window()->contentItem()); }));
            QVERIFY(pressInto(*h, u"subOrderCard_0"_s, u"/customer-sub-order-detail"_s));
            QVERIFY(PageHarness::waitFor([&] { return !busy(h->window()->contentItem()); }));
        };
        openSubOrder(u"PAID"_s);
        QVERIFY(openSheet(*h, u"extendDeliveryButton"_s, u"extendDeliveryDialog"_s));
        walk(*h, u"delivery extension"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        QVERIFY(openSheet(*h, u"confirmReceiptAction"_s, u"confirmReceiptDialog"_s));
        walk(*h, u"receipt confirmation"_s);
        // Received: the sub-order completes, and its items may be reviewed.
        QVERIFY(h->tabTo(h->findItem(u"confirmReceiptButton"_s), 10));
        h->pressKey(Qt::Key_Return);
        QVERIFY(sheetsClosed(*h));
        QVERIFY(openSheet(*h, u"writeReviewButton_"_s, u"reviewSheet"_s));
        walk(*h, u"review"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // Ad credit from the business's wallet: the amount sent from the
    // funding sheet, then the sheet of the code that confirms it.
    void adCreditCode()
    {
        auto h = signIn(u"admin@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"campaigns"_s);
        QVERIFY(openSheet(*h, u"fundAdCreditButton"_s, u"adFundingSheet"_s));
        QVERIFY(h->click(h->findItem(u"walletChoice"_s)));
        QVERIFY(h->typeText(h->findItem(u"fundingAmountField"_s), u"500"_s));
        QVERIFY(h->tabTo(h->findItem(u"fundingContinueButton"_s), 10));
        h->pressKey(Qt::Key_Return);
        QVERIFY(h->waitForDialog(u"adFundingCodeSheet"_s, 15000));
        walk(*h, u"ad credit code"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // A sales rep promoting a listing: its sheet from "Promote" and the QR
    // code from the sheet; the administrator's wholesale portal sheet from
    // the inventory, and its question before a new link.
    void promotionSheets()
    {
        auto h = signIn(u"rep@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"inventory"_s);
        QVERIFY(openSheet(*h, u"promote"_s, u"salesRepListingSheet"_s));
        walk(*h, u"promotion"_s);
        QVERIFY(PageHarness::waitFor([&] {
            QQuickItem* qr = findShown(h->window()->contentItem(), u"showQr"_s);
            return qr && qr->isEnabled();
        }));
        QVERIFY(openSheet(*h, u"showQr"_s, u"salesRepQrDialog"_s));
        walk(*h, u"promotion QR code"_s);
        // Escape closes the code, then the sheet below it.
        const QPointer<QObject> qr = h->findObject(u"salesRepQrDialog"_s);
        QVERIFY(qr);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(PageHarness::waitFor([&] { return !qr || !qr->property("visible").toBool(); }));
        QObject* sheet = h->findObject(u"salesRepListingSheet"_s);
        QVERIFY(sheet && sheet->property("opened").toBool());
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));

        h.reset();
        startAfresh();
        h = signIn(u"admin@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"inventory"_s);
        QVERIFY(openSheet(*h, u"wholesaleAction"_s, u"wholesalePortalSheet"_s));
        QVERIFY(PageHarness::waitFor([&] { return !busy(h->window()->contentItem()); }));
        walk(*h, u"wholesale portal"_s);
        // "Revoke & Regenerate" asks first; Escape leaves the link as it
        // was and the sheet open.
        QVERIFY(openSheet(*h, u"wholesaleRegenerate"_s, u"wholesaleRegenerateDialog"_s));
        walk(*h, u"wholesale link regeneration"_s);
        const QPointer<QObject> regenerate = h->findObject(u"wholesaleRegenerateDialog"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(PageHarness::waitFor([&] { return !regenerate || !regenerate->property("visible").toBool(); }));
        QObject* portal = h->findObject(u"wholesalePortalSheet"_s);
        QVERIFY(portal && portal->property("opened").toBool());
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // The business sub-menu of the account menu, as a member of a business
    // opens it on the marketplace: the avatar, then "Switch Business".
    void businessMenu()
    {
        auto h = signIn(u"admin@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        // The workspace's avatar menu: Tab reaches each business.
        QVERIFY(openSheet(*h, u"avatarButton"_s, u"avatarMenu"_s));
        QVERIFY(PageHarness::waitFor([&] { return findShownPrefixed(h->window()->contentItem(), u"menuBusiness_"_s) != nullptr; }));
        walk(*h, u"workspace avatar menu"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        QVERIFY(h->waitIdle());
        QVERIFY(openSheet(*h, u"avatarButton"_s, u"accountMenu"_s));
        QVERIFY(openSheet(*h, u"menu_switch_business"_s, u"businessMenu"_s));
        QVERIFY(PageHarness::waitFor([&] { return findShownPrefixed(h->window()->contentItem(), u"menu_business_"_s) != nullptr; }));
        walk(*h, u"business menu"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // A change the backend refuses: "Sync Now" on the settings lists it,
    // and its "Discard" asks first. The change is a branch renamed on this
    // device that the backend does not know.
    void syncFailure()
    {
        auto h = signIn(u"admin@vendrova.test"_s, u"/business-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(pullCatalogue());
        auto* db = ServiceRegistry::instance().find<AppDatabase>();
        QVERIFY(db);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString business = SessionManager::getBusinessId();
        QVERIFY(!business.isEmpty());
        awaitTask(db->insert(db->locations(), LocationsCompanion::insert(u"walk-gone-branch"_s, business, u"Old Branch"_s, now, now)));
        {
            LocalRepository repo(db);
            LocationsCompanion change;
            change.name = u"Walk Branch"_s;
            awaitTask(repo.updateLocation(u"walk-gone-branch"_s, change));
        }
        BusinessHomeController* home = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (home = ServiceRegistry::instance().find<BusinessHomeController>()); }));
        home->navigateToTabKey(u"settings"_s);
        QQuickItem* syncNow = nullptr;
        QVERIFY(PageHarness::waitFor([&] { return (syncNow = h->findByAccessibleName(u"Sync Now"_s)) && syncNow->isEnabled(); }));
        QVERIFY(h->click(syncNow));
        QVERIFY(h->waitForDialog(u"syncFailureDialog"_s, 15000));
        QVERIFY(PageHarness::waitFor([&] { return findShown(h->window()->contentItem(), u"discardFailure0"_s) != nullptr; }));
        walk(*h, u"sync failure"_s);
        QVERIFY(openSheet(*h, u"discardFailure0"_s, u"discardChangeDialog"_s));
        walk(*h, u"discard change"_s);
        // Escape leaves the change queued and the list open.
        const QPointer<QObject> discard = h->findObject(u"discardChangeDialog"_s);
        h->pressKey(Qt::Key_Escape);
        QVERIFY(PageHarness::waitFor([&] { return !discard || !discard->property("visible").toBool(); }));
        QVERIFY(findShown(h->window()->contentItem(), u"discardFailure0"_s));
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        report();
    }

    // The dialogs the demo backend never asks for, each shown as the
    // program shows it (the same dialog, the same words): the offer of a
    // newer version (the splash, when the backend's version policy offers
    // one), an order refused for an unverified e-mail address (the
    // checkout), and a withdrawal refused for an unverified identity or
    // e-mail address (the billing page), and a listing the marketplace
    // rejected, with its reason (the inventory, from the listing's card).
    void unaskedDialogs_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("soft update") << u"qrc:/activities/misc/SoftUpdateDialog.qml"_s << QVariantMap() << u"softUpdateDialog"_s;
        QTest::newRow("order e-mail verification") << u"qrc:/activities/marketplace/EmailVerificationDialog.qml"_s
                                                   << QVariantMap() << u"emailVerificationDialog"_s;
        const auto account = [](const QString& title, const QString& message) {
            return QVariantMap{{u"title"_s, title}, {u"message"_s, message}, {u"objectName"_s, u"withdrawalAccountDialog"_s}};
        };
        QTest::newRow("withdrawal identity verification")
            << u"qrc:/activities/business/settings/EmailVerificationDialog.qml"_s
            << account(PaymentsController::identityDialogTitle(), PaymentsController::identityDialogMessage())
            << u"withdrawalAccountDialog"_s;
        QTest::newRow("rejected listing") << u"qrc:/activities/business/catalogue/ListingRejectedDialog.qml"_s
                                          << QVariantMap{{u"reason"_s, u"The pictures show another product."_s}}
                                          << u"listingRejectedDialog"_s;
        QTest::newRow("withdrawal e-mail verification")
            << u"qrc:/activities/business/settings/EmailVerificationDialog.qml"_s
            << account(PaymentsController::emailDialogTitle(), PaymentsController::emailDialogMessage())
            << u"withdrawalAccountDialog"_s;
    }
    void unaskedDialogs()
    {
        QFETCH(QString, url);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, dialog);
        auto h = signIn(u"unasked@example.org"_s, u"/marketplace-home"_s, {1280, 800});
        QVERIFY(h);
        QVERIFY(h->waitIdle());
        QVERIFY(Shell::showDialog(QUrl(url), properties));
        QVERIFY(h->waitForDialog(dialog, 15000));
        walk(*h, QString::fromUtf8(QTest::currentDataTag()));
        h->pressKey(Qt::Key_Escape);
        QVERIFY(sheetsClosed(*h));
        // Closed with Escape, the dialog leaves the page where it was.
        QCOMPARE(Navigator::instance()->stackNames(), QStringList{u"/marketplace-home"_s});
        report();
    }
};

VENDROVA_TEST_MAIN(TestKeyboardWalk)
#include "tst_keyboard_walk.moc"
