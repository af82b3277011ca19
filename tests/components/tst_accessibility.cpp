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
        QTest::newRow("heart") << u"/marketplace-home"_s << u"cardHeart"_s << u"Add to Favorites"_s;
        QTest::newRow("card's cart") << u"/marketplace-home"_s << u"cardCart"_s << u"Add to cart"_s;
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
