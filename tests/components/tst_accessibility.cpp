// What a screen reader or desktop automation reads of the real pages: every
// button shown, icon-only ones included, has a name made of words (its
// tooltip or its action), never an icon's own name such as
// "shopping_cart", and never nothing; an icon drawn in the icon font is not
// read beside its button's name; a password field never hands out what was
// typed; a message that has gone is no longer read.
#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "components/masked_text_accessible.h"
#include "accessibility_checks.h"
#include "page_harness.h"
#include "core/snackbar.h"
#include "constants/installation_settings.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "my_app.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {

// What the accessibility tree says of `item`: its Accessible.name, else
// (for a button) its text, which the toolkit gives a button as its name
// once a screen reader is listening.
QString accessibleName(QQuickItem* item)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    const QString name = iface ? iface->text(QAccessible::Name) : QString();
    if (name.isEmpty() && item->inherits("QQuickAbstractButton"))
        return item->property("text").toString();
    return name;
}

bool shownOnScreen(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    return item->width() > 0 && item->height() > 0;
}

// "<objectName>: <problem>" for each button shown below `root` without a
// proper name; `checked` counts the buttons looked at.
void namelessButtons(QQuickItem* root, QStringList& problems, int& checked)
{
    static const QRegularExpression iconName(u"^[a-z0-9_]+$"_s);
    if (!root)
        return;
    if (root->inherits("QQuickAbstractButton") && shownOnScreen(root)) {
        ++checked;
        const QString name = accessibleName(root);
        const QString who = root->objectName().isEmpty() ? QString::fromLatin1(root->metaObject()->className())
                                                         : root->objectName();
        if (name.trimmed().isEmpty())
            problems << who + u": no name"_s;
        else if (iconName.match(name).hasMatch())
            problems << who + u": named after its icon \""_s + name + u'"';
    }
    for (QQuickItem* child : root->childItems())
        namelessButtons(child, problems, checked);
}

// The pages walked, each in a narrow or a wide window, with the item that
// appears once what it shows has loaded (`ready`); the start pages
// (onboarding, sign-in) only where asked for.
void pageRows(bool withStartPages)
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("ready");
    QTest::newRow("home, wide") << u"/marketplace-home"_s << QSize(1200, 800) << u"cardHeart"_s;
    QTest::newRow("home, narrow") << u"/marketplace-home"_s << QSize(450, 800) << u"cardCart"_s;
    if (withStartPages) {
        QTest::newRow("onboarding") << u"/onboarding"_s << QSize(1200, 800) << u"nextButton"_s;
        QTest::newRow("sign-in") << u"/login"_s << QSize(450, 800) << u"loginButton"_s;
    }
    QTest::newRow("cart") << u"/marketplace-cart"_s << QSize(1200, 800) << u"backButton"_s;
    QTest::newRow("all categories") << u"/marketplace-all-categories"_s << QSize(450, 800) << u"backButton"_s;
    QTest::newRow("settings") << u"/settings"_s << QSize(450, 800) << u"deleteAccountButton"_s;
}


// Every text an accessible hands out: its name, value, description and
// help, the whole of its text interface and its value interface's value.
QStringList everythingTold(QAccessibleInterface* iface)
{
    QStringList told;
    if (!iface || !iface->isValid())
        return told;
    for (auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description, QAccessible::Help,
                      QAccessible::Accelerator})
        told << iface->text(kind);
    if (QAccessibleTextInterface* text = iface->textInterface())
        told << text->text(0, text->characterCount());
    if (QAccessibleValueInterface* value = iface->valueInterface())
        told << value->currentValue().toString();
    return told;
}

// Where `secret` is told below `window`: by any accessible of the tree (the
// hidden ones included) or of any item of the window (each item asked for
// its accessible, as a reader walking hidden items would reach it), or held
// in the "text" of an item other than `input` and the items around it (a
// hidden copy of the field's text). Empty when nowhere.
QStringList whereTold(QQuickWindow* window, QQuickItem* input, const QString& secret)
{
    QStringList found;
    auto who = [](QObject* o) {
        return o ? (o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName())
                 : u"?"_s;
    };
    auto look = [&](QAccessibleInterface* iface, const QString& where) {
        for (const QString& t : everythingTold(iface))
            if (t.contains(secret))
                found << where + u": "_s + who(iface->object()) + u" tells it"_s;
    };
    a11y::walk(a11y::windowInterface(window), [&](QAccessibleInterface* iface) { look(iface, u"tree"_s); });
    std::function<void(QQuickItem*)> items = [&](QQuickItem* item) {
        look(QAccessible::queryAccessibleInterface(item), u"item"_s);
        const bool around = item == input || item->isAncestorOf(input);
        if (!around && item->property("text").toString().contains(secret))
            found << u"item: "_s + who(item) + u" holds it"_s;
        for (QQuickItem* child : item->childItems())
            items(child);
    };
    items(window->contentItem());
    found.removeDuplicates();
    return found;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
    FakeBackend m_backend;

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
        m_backend.on("GET", "/api/marketplace/feed", 200, Fixtures::load(u"feed_page_1"_s));
        m_backend.on("GET", "/api/marketplace/global-categories", 200, Fixtures::load(u"global_categories"_s));
        m_backend.on("GET", "/api/geo/detect-ip", 200, Fixtures::load(u"geo_detect_ip"_s));
    }
    void init()
    {
        PageHarness::resetApp();
    }

    // Each page, in a narrow and a wide window, once what it shows has
    // loaded (`ready` names an item that appears then).
    void buttonsHaveNames_data()
    {
        pageRows(true);
    }
    void buttonsHaveNames()
    {
        QFETCH(QString, route);
        QFETCH(QSize, size);
        QFETCH(QString, ready);
        auto h = PageHarness::open(size, route);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(ready) && h->findItem(ready)->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        QStringList problems;
        int checked = 0;
        namelessButtons(h->window()->contentItem(), problems, checked);
        QVERIFY2(checked > 0, "no button found");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
    }

    // The names read are the action's words.
    void namesOfIconButtons_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("menu") << u"/marketplace-home"_s << u"menuButton"_s << u"Open menu"_s;
        QTest::newRow("cart") << u"/marketplace-home"_s << u"cartButton"_s << u"Cart"_s;
        QTest::newRow("onboarding's arrow") << u"/onboarding"_s << u"nextButton"_s << u"Next slide"_s;
    }
    void namesOfIconButtons()
    {
        QFETCH(QString, route);
        QFETCH(QString, button);
        QFETCH(QString, name);
        auto h = PageHarness::open({1200, 800}, route);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(button), 10000);
        QTRY_COMPARE(accessibleName(h->findItem(button)), name);
    }

    // A control every card repeats says whose it is: each card's cart and
    // heart name the card's listing.
    void cardControlsNameTheirListing()
    {
        auto h = PageHarness::open({1200, 800}, u"/marketplace-home"_s);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"cardCart"_s) && h->findItem(u"cardCart"_s)->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        a11y::listen();
        int cards = 0;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->isVisible() && (child->objectName() == u"cardCart"_s || child->objectName() == u"cardHeart"_s)) {
                    QQuickItem* card = child->parentItem();
                    while (card && !card->property("listing").isValid())
                        card = card->parentItem();
                    QVERIFY(card);
                    const QString listing = card->property("name").toString();
                    QVERIFY(!listing.isEmpty());
                    const QString name = accessibleName(child);
                    if (child->objectName() == u"cardCart"_s) {
                        ++cards;
                        QCOMPARE(name, u"Add "_s + listing + u" to cart"_s);
                    } else {
                        QVERIFY2(name == u"Add "_s + listing + u" to Favorites"_s
                                     || name == u"Remove "_s + listing + u" from Favorites"_s, qPrintable(name));
                    }
                }
                visit(child);
            }
        };
        visit(h->window()->contentItem());
        QVERIFY(cards >= 3);
    }

    // A dialog is read by its title: a reader entering it hears what it is.
    void dialogsReadByTheirTitles_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::newRow("adjust stock") << u"qrc:/activities/business/catalogue/AdjustStockDialog.qml"_s << u"Adjust Stock"_s;
        QTest::newRow("delivery PIN") << u"qrc:/activities/business/orders/DeliveryPinDialog.qml"_s
                                      << u"Verify Delivery PIN"_s;
    }
    void dialogsReadByTheirTitles()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        auto h = PageHarness::open({1024, 700}, u"/login"_s);
        QVERIFY(h);
        QVERIFY(h->waitIdle());
        QObject* dialog = MyApp::showDialog(QUrl(url));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        a11y::listen();
        QStringList dialogs;
        a11y::walk(a11y::windowInterface(h->window()), [&](QAccessibleInterface* iface) {
            if (iface->role() == QAccessible::Dialog && !iface->state().invisible)
                dialogs << iface->text(QAccessible::Name);
        });
        QVERIFY2(dialogs == QStringList{title}, qPrintable(dialogs.join(u", "_s)));
        QMetaObject::invokeMethod(dialog, "close");
    }

    // A text field is read by its label (or, a search box, by what it
    // searches), never by its placeholder alone.
    void fieldsReadByTheirLabels_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("sign-in e-mail") << u"/login"_s << QSize(450, 800) << u"emailFieldInput"_s << u"E-mail/Username"_s;
        QTest::newRow("sign-in password") << u"/login"_s << QSize(450, 800) << u"passwordFieldInput"_s << u"Password"_s;
        QTest::newRow("register password") << u"/register"_s << QSize(450, 800) << u"passwordFieldInput"_s << u"Password"_s;
        QTest::newRow("register e-mail") << u"/register"_s << QSize(450, 800) << u"emailFieldInput"_s << u"E-mail Address"_s;
        QTest::newRow("home search, wide") << u"/marketplace-home"_s << QSize(1200, 800) << u"desktopSearchField"_s
                                           << u"Search marketplace"_s;
        QTest::newRow("home search, narrow") << u"/marketplace-home"_s << QSize(450, 800) << u"mobileSearchField"_s
                                             << u"Search marketplace"_s;
        QTest::newRow("categories search") << u"/marketplace-all-categories"_s << QSize(450, 800)
                                           << u"categorySearchField"_s << u"Search categories"_s;
    }
    void fieldsReadByTheirLabels()
    {
        QFETCH(QString, route);
        QFETCH(QSize, size);
        QFETCH(QString, field);
        QFETCH(QString, name);
        auto h = PageHarness::open(size, route);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(field) && h->findItem(field)->isVisible(), 10000);
        a11y::listen();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(h->findItem(field));
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->role(), QAccessible::EditableText);
    }

    // The icon font's glyphs are pictures: their names ("shopping_cart",
    // "keyboard_arrow_down", "location_on") are never read as labels.
    void iconGlyphsNotRead_data()
    {
        pageRows(false);
    }
    void iconGlyphsNotRead()
    {
        QFETCH(QString, route);
        QFETCH(QSize, size);
        QFETCH(QString, ready);
        auto h = PageHarness::open(size, route);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(ready) && h->findItem(ready)->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        a11y::listen();
        // The walk reaches the page's words (so it would reach its icons).
        QVERIFY(!a11y::namesRead(h->window(), true).filter(QRegularExpression(u"[A-Z]"_s)).isEmpty());
        const QStringList icons = a11y::iconNamesRead(h->window());
        QVERIFY2(icons.isEmpty(), qPrintable(icons.join(u", "_s)));
    }

    // A secret typed into any field that hides its text (the sign-in and
    // registration passwords, the password sheet's three, the account
    // deletion's and the delivery PIN) is told by no accessible of the
    // window and held by no other item, hidden ones included.
    void secretTypedIsNowhere_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("secret");
        QTest::newRow("sign-in") << u"/login"_s << QString() << QString() << u"passwordFieldInput"_s << u"Qx7#pw-login"_s;
        QTest::newRow("registration") << u"/register"_s << QString() << QString() << u"passwordFieldInput"_s
                                      << u"Qx7#pw-register"_s;
        for (const char* field : {"currentPasswordField", "newPasswordField", "confirmPasswordField"})
            QTest::newRow(qPrintable(u"password sheet, "_s + QLatin1String(field)))
                << u"/settings"_s << u"changePasswordRow"_s << u"changePasswordSheet"_s << QString::fromLatin1(field)
                << u"Qx7#pw-sheet"_s;
        QTest::newRow("account deletion") << u"/settings"_s << u"deleteAccountButton"_s << u"deleteAccountDialog"_s
                                          << u"deletePasswordField"_s << u"Qx7#pw-delete"_s;
        QTest::newRow("delivery PIN") << u"/login"_s << u"qrc:/activities/business/orders/DeliveryPinDialog.qml"_s
                                      << u"deliveryPinDialog"_s << u"deliveryPinField"_s << u"9731"_s;
    }
    void secretTypedIsNowhere()
    {
        QFETCH(QString, route);
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(QString, secret);
        auto h = PageHarness::open({450, 800}, route);
        QVERIFY(h);
        QVERIFY(h->waitIdle());
        if (opener.startsWith(u"qrc:"_s)) {
            QVERIFY(MyApp::showDialog(QUrl(opener), {{u"submit"_s, QVariant()}}));
        } else if (!opener.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(h->findItem(opener) && h->findItem(opener)->isVisible(), 10000);
            QVERIFY(h->clickInView(h->findItem(opener)));
        }
        if (!dialog.isEmpty())
            QVERIFY(h->waitForDialog(dialog));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(field) && h->findItem(field)->isVisible(), 10000);
        QQuickItem* input = h->findItem(field);
        QVERIFY(input->property("echoMode").toInt() != 0);
        QVERIFY(h->typeText(input, secret));
        QTRY_COMPARE(input->property("text").toString(), secret);

        a11y::listen();
        // The walk reaches the field itself, and it tells its mask.
        QAccessibleInterface* own = QAccessible::queryAccessibleInterface(input);
        QVERIFY(own);
        QVERIFY(own->state().passwordEdit);
        QCOMPARE(own->textInterface()->characterCount(), int(secret.size()));
        const QStringList where = whereTold(h->window(), input, secret);
        QVERIFY2(where.isEmpty(), qPrintable(where.join(u"; "_s)));
        // The check sees a secret where one is told: shown in clear, the
        // field itself tells it.
        input->setProperty("echoMode", 0);
        QTRY_VERIFY(!whereTold(h->window(), input, secret).isEmpty());
    }

    // A password field tells a reader it is one and how long the text is,
    // never the text: its value and its text interface give the mask.
    void passwordNotReadable_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("field");
        QTest::newRow("sign-in") << u"/login"_s << u"passwordFieldInput"_s;
        QTest::newRow("register") << u"/register"_s << u"passwordFieldInput"_s;
    }
    void passwordNotReadable()
    {
        QFETCH(QString, route);
        QFETCH(QString, field);
        auto h = PageHarness::open({450, 800}, route);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(field) && h->findItem(field)->isVisible(), 10000);
        QQuickItem* input = h->findItem(field);
        QVERIFY(h->typeText(input, u"secret"_s));
        QTRY_COMPARE(input->property("text").toString(), u"secret"_s);

        a11y::listen();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(input);
        QVERIFY(iface);
        QVERIFY(iface->state().passwordEdit);
        QVERIFY(!iface->text(QAccessible::Value).contains(u"secret"_s));
        QVERIFY(!iface->text(QAccessible::Name).contains(u"secret"_s));
        QVERIFY(!iface->text(QAccessible::Description).contains(u"secret"_s));
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        const int n = text->characterCount();
        QCOMPARE(n, 6);
        const QString all = text->text(0, n);
        QCOMPARE(all.size(), 6);
        QVERIFY2(!all.contains(u"secret"_s), qPrintable(all));
        for (int i = 0; i < n; ++i)
            QVERIFY(!u"secret"_s.contains(all.at(i)));
        int start = 0;
        int end = 0;
        for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
            QVERIFY(!text->textAtOffset(2, boundary, &start, &end).contains(u"cr"_s));
            QVERIFY(!text->textBeforeOffset(4, boundary, &start, &end).contains(u"ec"_s));
            QVERIFY(!text->textAfterOffset(1, boundary, &start, &end).contains(u"cr"_s));
        }
        // Shown as plain text (the field's own choice), it reads as such.
        input->setProperty("echoMode", 0);
        QTRY_COMPARE(iface->text(QAccessible::Value), u"secret"_s);
        QCOMPARE(text->text(0, text->characterCount()), u"secret"_s);
    }

    // What is typed into a field that hides its text is not handed to a
    // listening reader in the events that tell it the text changed either
    // (the toolkit tells what a change removed and inserted, in clear); a
    // field that shows its text tells it as before.
    void passwordNotInTextEvents_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("sign-in") << u"/login"_s << true;
        QTest::newRow("register") << u"/register"_s << true;
        QTest::newRow("shown") << u"/login"_s << false;
    }
    void passwordNotInTextEvents()
    {
        QFETCH(QString, route);
        QFETCH(bool, hidden);
        auto h = PageHarness::open({450, 800}, route);
        QVERIFY(h);
        const QString field = u"passwordFieldInput"_s;
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(field) && h->findItem(field)->isVisible(), 10000);
        QQuickItem* input = h->findItem(field);
        if (!hidden)
            input->setProperty("echoMode", 0);
        // A reader listens: the platform's accessibility is switched on, and
        // what would reach it is recorded.
        a11y::listen();
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QVERIFY(QAccessible::queryAccessibleInterface(input));
        static QStringList told;
        told.clear();
        MaskedTextAccessible::recordEvents([](QAccessibleEvent* event) {
            switch (event->type()) {
            case QAccessible::TextInserted:
                told << static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
                break;
            case QAccessible::TextRemoved:
                told << static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
                break;
            case QAccessible::TextUpdated:
                told << static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved()
                     << static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
                break;
            case QAccessible::ValueChanged:
                told << static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
                break;
            default:
                break;
            }
        });
        QVERIFY(h->typeText(input, u"secret"_s));
        QTRY_COMPARE(input->property("text").toString(), u"secret"_s);
        // Set from code (a field cleared or filled): the toolkit tells the
        // text removed and inserted.
        input->setProperty("text", u"hidden"_s);
        QCoreApplication::processEvents();
        MaskedTextAccessible::recordEvents(nullptr);
        platform->setActive(false);
        const QString all = told.join(u'|');
        if (hidden) {
            for (const QString& word : {u"secret"_s, u"hidden"_s, u"ecr"_s, u"idd"_s})
                QVERIFY2(!all.contains(word), qPrintable(all));
            // Each change is told as its mask: six characters in, six out.
            QString mask = input->property("passwordCharacter").toString().left(1);
            if (mask.isEmpty())
                mask = u"*"_s;
            QVERIFY2(all.contains(mask.repeated(6)), qPrintable(all));
        } else {
            QVERIFY2(all.contains(u"secret"_s) && all.contains(u"hidden"_s), qPrintable(all));
        }
    }

    // The message is read while it shows (as an alert) and leaves the tree
    // once it has gone.
    void snackbarLeavesTheTree()
    {
        auto h = PageHarness::open({450, 800}, u"/login"_s);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"loginButton"_s), 10000);
        SnackbarOptions options;
        options.title = u"Heads up"_s;
        options.message = u"Saved offline"_s;
        options.durationMs = 60000;
        Snackbar::instance()->show(options);
        QQuickItem* bar = h->findItem(u"snackbar"_s);
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        a11y::listen();
        QTRY_VERIFY(a11y::namesRead(h->window(), true).contains(u"Saved offline"_s));
        QVERIFY(a11y::namesRead(h->window(), true).contains(u"Heads up"_s));
        const bool alert = [bar] {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
            return iface && iface->role() == QAccessible::AlertMessage;
        }();

        QVERIFY(Snackbar::instance()->dismiss());
        QTRY_VERIFY(!bar->isVisible());
        const QStringList names = a11y::namesRead(h->window(), false);
        QVERIFY2(!names.contains(u"Saved offline"_s) && !names.contains(u"Heads up"_s), qPrintable(names.join(u", "_s)));
        QVERIFY(alert);
    }
};

VENDROVA_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
