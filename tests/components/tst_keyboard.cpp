// The program from the keyboard, as desktop users expect, on the real
// pages: the first field of a form has the keyboard when its page or sheet
// opens, Enter in a form submits it, Enter and Space press the focused
// button, and the focus is visible while tabbing, in both themes. Messages
// stand above open sheets.
#include <QGuiApplication>
#include <cmath>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

#include "page_checks.h"
#include "page_harness.h"
#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "my_app.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kWait = 10000;

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
    FakeBackend m_backend;

    std::unique_ptr<PageHarness> openOver(const QString& route, QSize size = {450, 800})
    {
        return PageHarness::openOver(size, u"/base"_s, route);
    }

    // An item made from `qml` in the shell's window.
    static QQuickItem* create(PageHarness& h, const QByteArray& qml)
    {
        return h.create(qml, QUrl(u"qrc:/tests/Keyboard.qml"_s));
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({u"/base"_s});
        m_backend.on("GET", "/api/marketplace/feed", 200, Fixtures::load(u"feed_page_1"_s));
        m_backend.on("GET", "/api/marketplace/global-categories", 200, Fixtures::load(u"global_categories"_s));
        m_backend.on("GET", "/api/geo/detect-ip", 200, Fixtures::load(u"geo_detect_ip"_s));
        m_backend.on("POST", "/api/auth/login", 401, R"({"status":"error","message":"Wrong password"})");
        m_backend.on("POST", "/api/auth/password-reset/request", 400, R"({"status":"error","message":"Unknown"})");
    }
    void init()
    {
        PageHarness::resetApp();
        AppTheme::instance()->setThemeMode(u"light"_s);
        Snackbar::instance()->dismiss();
        m_backend.clearLog();
    }

    // The sign-in form from the keyboard alone: the e-mail field has the
    // keyboard at once, Tab moves to the password; Enter in a field sends
    // nothing (only the button signs in), and Enter on the focused button
    // signs in.
    void signInWithTheKeyboard_data()
    {
        QTest::addColumn<int>("enterKey");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    }
    void signInWithTheKeyboard()
    {
        QFETCH(int, enterKey);
        const auto modifier = enterKey == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        auto h = openOver(u"/login"_s);
        QVERIFY(h);
        QQuickItem* email = h->findItem(u"emailFieldInput"_s);
        QVERIFY(email);
        QTRY_VERIFY_WITH_TIMEOUT(email->hasActiveFocus(), kWait);
        h->typeKeys(u"Ada@Example.org"_s);
        QCOMPARE(email->property("text").toString(), u"Ada@Example.org"_s);
        h->pressKey(Qt::Key_Tab);
        QQuickItem* password = h->findItem(u"passwordFieldInput"_s);
        QTRY_VERIFY(password->hasActiveFocus());
        h->typeKeys(u"secret"_s);
        h->pressKey(Qt::Key(enterKey), modifier);
        QTest::qWait(300);
        QCOMPARE(m_backend.requestsTo("POST", "/api/auth/login").size(), 0);
        QVERIFY(h->tabTo(h->findItem(u"loginButton"_s)));
        h->pressKey(Qt::Key(enterKey), modifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestsTo("POST", "/api/auth/login").size(), 1, kWait);
        QVERIFY(m_backend.requestsTo("POST", "/api/auth/login").first().body.contains("ada@example.org"));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), u"Wrong password"_s, kWait);
    }

    // The password-reset form: its field has the keyboard; Enter on its
    // button sends.
    void resetWithTheKeyboard()
    {
        auto h = openOver(u"/forgot-password"_s);
        QVERIFY(h);
        QQuickItem* email = h->findItem(u"emailFieldInput"_s);
        QVERIFY(email);
        QTRY_VERIFY_WITH_TIMEOUT(email->hasActiveFocus(), kWait);
        h->typeKeys(u"ada@example.org"_s);
        QVERIFY(h->tabTo(h->findItem(u"sendButton"_s)));
        h->pressKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestsTo("POST", "/api/auth/password-reset/request").size(), 1, kWait);
    }

    // A sheet with a text box gives it the keyboard when it opens.
    void sheetFieldHasTheKeyboard()
    {
        auto h = PageHarness::open({1200, 800}, u"/base"_s);
        QVERIFY(h);
        QObject* sheet = MyApp::showDialog(QUrl(u"qrc:/activities/marketplace/QuoteRequestSheet.qml"_s));
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), kWait);
        QQuickItem* notes = h->findItem(u"quoteNotesField"_s);
        QVERIFY(notes);
        QTRY_VERIFY(notes->hasActiveFocus());
        h->typeKeys(u"Two rooms"_s);
        QCOMPARE(notes->property("text").toString(), u"Two rooms"_s);
    }

    // Enter (of either key) and Space press the focused button, whatever
    // kind of button it is; Enter does not reach a field's own handling.
    void enterPressesFocusedButton_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("project button") << QByteArray("AppButton { text: \"Go\" }");
        QTest::newRow("icon button") << QByteArray("AppIconButton { glyph: \"menu\"; label: \"Menu\" }");
        QTest::newRow("tool button") << QByteArray("ToolButton { icon.source: \"qrc:/components/icons/close.svg\" }");
        QTest::newRow("plain button") << QByteArray("AbstractButton { width: 40; height: 40 }");
        QTest::newRow("list row") << QByteArray("AppItemDelegate { text: \"Row\" }");
    }
    void enterPressesFocusedButton()
    {
        QFETCH(QByteArray, button);
        auto h = PageHarness::open({1200, 800}, u"/base"_s);
        QVERIFY(h);
        std::unique_ptr<QQuickItem> host(create(*h, "import QtQuick\nimport QtQuick.Controls\nimport \"qrc:/components\"\n"
                                                    "Column {\n  property int clicks: 0\n  " + button.chopped(1)
                                                    + "; objectName: \"probe\"; onClicked: parent.clicks++ }\n"
                                                      "  TextField { objectName: \"field\" }\n}\n"));
        QVERIFY(host);
        auto* probe = host->findChild<QQuickItem*>(u"probe"_s);
        QVERIFY(probe);
        probe->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(probe->hasActiveFocus());
        h->pressKey(Qt::Key_Return);
        QTRY_COMPARE(host->property("clicks").toInt(), 1);
        h->pressKey(Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(host->property("clicks").toInt(), 2);
        h->pressKey(Qt::Key_Space);
        QTRY_COMPARE(host->property("clicks").toInt(), 3);
        // With a modifier, Enter is someone else's shortcut.
        h->pressKey(Qt::Key_Return, Qt::ControlModifier);
        // In a field, Enter is the field's: no button is pressed.
        auto* field = host->findChild<QQuickItem*>(u"field"_s);
        field->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasActiveFocus());
        h->pressKey(Qt::Key_Return);
        QCOMPARE(host->property("clicks").toInt(), 3);
    }

    // Tabbing through the home shows a ring around the focused control,
    // that stands out from the page in both themes.
    void focusIsVisible_data()
    {
        pagecheck::themeRows();
    }
    void focusIsVisible()
    {
        QFETCH(QString, theme);
        AppTheme::instance()->setThemeMode(theme);
        auto h = PageHarness::open({1200, 800}, u"/marketplace-home"_s, {}, u"marketplaceHomeActivity"_s);
        QVERIFY(h);
        QVERIFY(h->waitIdle());
        QQuickItem* ring = h->findItem(u"focusRing"_s);
        QVERIFY(ring);
        QVERIFY(!ring->isVisible());   // nothing tabbed to yet
        int buttons = 0;
        for (int i = 0; i < 12 && buttons < 3; ++i) {
            h->pressKey(Qt::Key_Tab);
            QQuickItem* focused = h->window()->activeFocusItem();
            if (!focused || !focused->inherits("QQuickAbstractButton"))
                continue;
            ++buttons;
            QTRY_VERIFY(ring->isVisible());
            // Around the control, whole.
            const QRectF around = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
            const QRectF control = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            QTRY_VERIFY2(around.contains(control) && around.width() < control.width() + 12,
                         qPrintable(focused->objectName()));
        }
        QVERIFY2(buttons >= 3, "Tab did not reach three buttons of the home");
        // A picture of the ring, for a look by eye (build folder).
        h->window()->grabWindow().save(qEnvironmentVariable("VENDROVA_BUILD_DIR", QDir::tempPath())
                                       + u"/focus-ring-"_s + theme + u".png"_s);
        auto* outer = h->findItem(u"focusRingOuter"_s);
        QVERIFY(outer);
        const QColor line = outer->property("border").value<QObject*>()
                                ? outer->property("border").value<QObject*>()->property("color").value<QColor>()
                                : QColor();
        const QColor page = h->findItem(u"myApp"_s)->property("background").value<QQuickItem*>()->property("color").value<QColor>();
        QVERIFY2(pagecheck::contrast(line, page) >= 3.0, qPrintable(u"%1 on %2"_s.arg(line.name(), page.name())));
        // A click gives no ring.
        QQuickItem* focused = h->window()->activeFocusItem();
        QVERIFY(h->click(focused ? h->findItem(u"menuButton"_s) : nullptr));
        QTRY_VERIFY(!ring->isVisible());
    }

    // A message shown while a sheet is open is drawn over the sheet.
    void messageStandsAboveSheet()
    {
        auto h = PageHarness::open({1200, 800}, u"/base"_s);
        QVERIFY(h);
        QObject* sheet = MyApp::showDialog(QUrl(u"qrc:/activities/marketplace/QuoteRequestSheet.qml"_s));
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), kWait);
        SnackbarOptions message;
        message.title = u"Error"_s;
        message.message = u"Please describe your requirements"_s;
        message.backgroundColor = QColor(0xF4, 0x43, 0x36);
        Snackbar::instance()->show(message);
        QQuickItem* bar = h->findItem(u"snackbar"_s);
        QVERIFY(bar);
        QTRY_COMPARE_WITH_TIMEOUT(bar->opacity(), 1.0, kWait);
        // The sheet lies under the message's place.
        auto* sheetItem = sheet->property("contentItem").value<QQuickItem*>();
        const QRectF sheetRect = sheetItem->mapRectToScene(QRectF(0, 0, sheetItem->width(), sheetItem->height()));
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QVERIFY(sheetRect.intersects(barRect));
        // A spot of the message clear of its text shows the message's colour.
        const QImage shot = h->window()->grabWindow();
        const QPoint spot = (barRect.topLeft() + QPointF(6, barRect.height() / 2)).toPoint()
                            * shot.devicePixelRatio();
        QCOMPARE(QColor(shot.pixel(spot)).name(), message.backgroundColor.name());
        Snackbar::instance()->dismiss();
    }
};

VENDROVA_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
