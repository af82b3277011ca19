// The program from the keyboard, as desktop users expect, on the real
// pages: the first field of a form has the keyboard when its page or sheet
// opens, Enter in a form submits it, Enter and Space press the focused
// button, and the focus is visible while tabbing, in both themes. Messages
// stand above open sheets.
#include <QGuiApplication>
#include <cmath>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

#include "page_checks.h"
#include "page_harness.h"
#include "constants/app_color.h"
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
    // keyboard at once, Tab moves to the password; Enter in the e-mail
    // field sends nothing, Enter in the password field signs in, and so
    // does Enter on the focused button.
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
        h->pressKey(Qt::Key(enterKey), modifier);
        QTest::qWait(300);
        QCOMPARE(m_backend.requestsTo("POST", "/api/auth/login").size(), 0);
        h->pressKey(Qt::Key_Tab);
        QQuickItem* password = h->findItem(u"passwordFieldInput"_s);
        QTRY_VERIFY(password->hasActiveFocus());
        h->typeKeys(u"secret"_s);
        h->pressKey(Qt::Key(enterKey), modifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestsTo("POST", "/api/auth/login").size(), 1, kWait);
        QVERIFY(m_backend.requestsTo("POST", "/api/auth/login").first().body.contains("ada@example.org"));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), u"Wrong password"_s, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"loginButton"_s)->isEnabled(), kWait);
        QVERIFY(h->tabTo(h->findItem(u"loginButton"_s)));
        h->pressKey(Qt::Key(enterKey), modifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestsTo("POST", "/api/auth/login").size(), 2, kWait);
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

    // Tab and Shift+Tab leave a multi-line field for the next and previous
    // control, with nothing typed into it; a focused control inside a
    // scroll view, below or above what shows, scrolls into sight.
    void tabLeavesTextAreaAndRevealsTheFocus()
    {
        auto h = PageHarness::open({1200, 800}, u"/base"_s);
        QVERIFY(h);
        std::unique_ptr<QQuickItem> host(create(*h, "import QtQuick\nimport QtQuick.Controls\nimport \"qrc:/components\"\n"
                                                    "Flickable {\n  objectName: \"flick\"; width: 300; height: 200; clip: true\n"
                                                    "  contentHeight: column.height\n"
                                                    "  Column { id: column; width: 300\n"
                                                    "    AppButton { objectName: \"before\"; text: \"Before\" }\n"
                                                    "    Item { width: 1; height: 600 }\n"
                                                    "    TextArea { objectName: \"area\"; width: 300; height: 80 }\n"
                                                    "    AppButton { objectName: \"after\"; text: \"After\" }\n"
                                                    "  }\n}\n"));
        QVERIFY(host);
        auto* area = host->findChild<QQuickItem*>(u"area"_s);
        auto* before = host->findChild<QQuickItem*>(u"before"_s);
        auto* after = host->findChild<QQuickItem*>(u"after"_s);
        QVERIFY(area && before && after);
        const auto inView = [&](QQuickItem* item) {
            const QRectF view = host->mapRectToScene(QRectF(0, 0, host->width(), host->height()));
            return view.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        };
        QVERIFY(!inView(area));
        area->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(area->hasActiveFocus());
        QTRY_VERIFY(inView(area));
        h->pressKey(Qt::Key_Tab);
        QTRY_VERIFY(after->hasActiveFocus());
        QVERIFY(inView(after));
        QCOMPARE(area->property("text").toString(), QString());
        area->forceActiveFocus(Qt::TabFocusReason);
        h->pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_VERIFY(before->hasActiveFocus());
        // Back at the top: the button above is in sight again.
        QTRY_VERIFY(inView(before));
        QCOMPARE(area->property("text").toString(), QString());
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
        // A spot of the message clear of its text shows the message's colour
        // (in the shade its white text reads on).
        const QImage shot = h->window()->grabWindow();
        const QPoint spot = (barRect.topLeft() + QPointF(6, barRect.height() / 2)).toPoint()
                            * shot.devicePixelRatio();
        QCOMPARE(QColor(shot.pixel(spot)).name(), Snackbar::instance()->shownBackgroundColor().name());
        Snackbar::instance()->dismiss();
    }

    // A secondary button ("Add to Cart", "Visit Store", "Message") reads as
    // enabled: a tint of the brand colour with its label in the brand
    // colour, not the grey of a disabled button; disabled, it turns grey
    // with a faint label. A page's own colours on a button stay.
    void secondaryButtonsLookEnabled_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << u"light"_s;
        QTest::newRow("dark") << u"dark"_s;
    }
    void secondaryButtonsLookEnabled()
    {
        QFETCH(QString, theme);
        AppTheme::instance()->setThemeMode(theme);
        auto h = PageHarness::open({800, 600}, u"/base"_s);
        QVERIFY(h);
        QQuickItem* host = h->create(
            "import QtQuick\n"
            "import QtQuick.Controls.Material\n"
            "import \"qrc:/components\"\n"
            "Column {\n"
            "  AppButton { objectName: \"primaryButton\"; highlighted: true; text: \"Buy Now\" }\n"
            "  AppButton { objectName: \"secondaryButton\"; text: \"Add to Cart\" }\n"
            "  AppButton { objectName: \"disabledButton\"; text: \"Add to Cart\"; enabled: false }\n"
            "  AppButton { objectName: \"flatButton\"; flat: true; text: \"Cancel\" }\n"
            "  AppButton { objectName: \"ownColours\"; text: \"Reject\"; Material.background: \"white\"; Material.foreground: \"#D32F2F\" }\n"
            "}\n");
        QVERIFY(host);
        const auto background = [&](const QString& name) {
            auto* button = h->findItem(name);
            auto* bg = button ? button->property("background").value<QQuickItem*>() : nullptr;
            return bg ? bg->property("color").value<QColor>() : QColor();
        };
        const auto label = [&](const QString& name) {
            auto* button = h->findItem(name);
            return button ? button->property("labelColor").value<QColor>() : QColor();
        };
        const QColor surface = AppColor::surface();
        const QColor brand = AppColor::primary();
        QTRY_VERIFY(background(u"secondaryButton"_s).isValid());
        const QColor secondary = background(u"secondaryButton"_s);
        const QColor disabled = background(u"disabledButton"_s);
        // Tinted with the brand colour (nearer to it than the surface is),
        // opaque, and not the disabled grey.
        const auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        QCOMPARE(secondary.alpha(), 255);
        QVERIFY2(distance(secondary, brand) < distance(surface, brand),
                 qPrintable(secondary.name() + u" against "_s + brand.name()));
        QVERIFY(secondary.hslSaturation() > 50);
        QVERIFY(secondary != disabled);
        QVERIFY(disabled.hslSaturation() < 20 || disabled.alpha() < 255);
        // Its label in the brand's hue, clearly readable on the tint.
        const QColor text = label(u"secondaryButton"_s);
        QVERIFY2(std::abs(text.hslHue() - brand.hslHue()) <= 6, qPrintable(text.name()));
        QVERIFY2(pagecheck::contrast(text, secondary) >= 4.0, qPrintable(u"%1 on %2"_s.arg(text.name(), secondary.name())));
        // Disabled: the theme's faint hint colour, not the brand's.
        QVERIFY(label(u"disabledButton"_s).alpha() < 255);
        // The primary: a brand-coloured fill under the theme's on-colour; the
        // flat and a page's own colours are as they were.
        QVERIFY2(std::abs(background(u"primaryButton"_s).hslHue() - brand.hslHue()) <= 6,
                 qPrintable(background(u"primaryButton"_s).name()));
        QCOMPARE(label(u"primaryButton"_s), AppColor::onPrimary());
        QCOMPARE(label(u"flatButton"_s), AppColor::label());
        QCOMPARE(background(u"ownColours"_s), QColor(Qt::white));
        QCOMPARE(label(u"ownColours"_s), QColor(u"#D32F2F"_s));
        delete host;
        AppTheme::instance()->setThemeMode(u"light"_s);
    }

    // Every kind of button writes its label readably on the fill it really
    // draws (4.5:1, the guidelines' ratio for text), in both themes: raised
    // or flat, plain or highlighted ("View Order", "Write Review", "Retry"
    // and "Use Current GPS" are flat and highlighted). A fill that is not
    // opaque is seen over what the button stands on: a card's surface or
    // the page's background. A disabled button is left out: the guidelines
    // ask no contrast of an inactive control, and its label is faint on
    // purpose.
    void buttonLabelsReadable_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("highlighted");
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            for (const bool flat : {false, true}) {
                for (const bool highlighted : {false, true}) {
                    const QString name = theme + (flat ? u" flat"_s : u" raised"_s)
                                         + (highlighted ? u" highlighted"_s : u""_s);
                    QTest::newRow(qPrintable(name)) << theme << flat << highlighted;
                }
            }
        }
    }
    void buttonLabelsReadable()
    {
        QFETCH(QString, theme);
        QFETCH(bool, flat);
        QFETCH(bool, highlighted);
        AppTheme::instance()->setThemeMode(theme);
        auto h = PageHarness::open({800, 600}, u"/base"_s);
        QVERIFY(h);
        const QColor grounds[] = {AppColor::surface(), AppColor::background()};
        for (const QColor& ground : grounds) {
            QQuickItem* host = h->create(u"import QtQuick\n"
                                         "import \"qrc:/components\"\n"
                                         "Rectangle {\n"
                                         "  width: 300; height: 100; color: \"%1\"\n"
                                         "  AppButton { objectName: \"button\"; text: \"View Order\"; flat: %2; highlighted: %3 }\n"
                                         "}\n"_s
                                             .arg(ground.name(QColor::HexArgb), flat ? u"true"_s : u"false"_s,
                                                  highlighted ? u"true"_s : u"false"_s)
                                             .toUtf8());
            QVERIFY(host);
            auto* button = h->findItem(u"button"_s);
            QVERIFY(button);
            auto* fillItem = button->property("background").value<QQuickItem*>();
            auto* labelItem = button->property("contentItem").value<QQuickItem*>();
            QVERIFY(fillItem && labelItem);
            const auto over = [](const QColor& top, const QColor& below) {
                const double a = top.alphaF();
                return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                                        float(top.greenF() * a + below.greenF() * (1 - a)),
                                        float(top.blueF() * a + below.blueF() * (1 - a)));
            };
            const QColor fill = over(fillItem->property("color").value<QColor>(), ground);
            const QColor text = over(labelItem->property("color").value<QColor>(), fill);
            const double ratio = pagecheck::contrast(text, fill);
            QVERIFY2(ratio >= 4.5, qPrintable(u"%1 on %2 (over %3): %4"_s.arg(text.name(), fill.name(), ground.name())
                                                  .arg(ratio, 0, 'f', 2)));
            delete host;
        }
        AppTheme::instance()->setThemeMode(u"light"_s);
    }

    // A message shown while a bottom sheet is open stands at the sheet's
    // top, clear of the sheet's main button: a press on the button reaches
    // it while the message shows, and a press on the message still closes
    // the message.
    void messageClearOfSheetButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1200, 800);
        QTest::newRow("narrow") << QSize(450, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void messageClearOfSheetButton()
    {
        QFETCH(QSize, size);
        auto h = PageHarness::open(size, u"/base"_s);
        QVERIFY(h);
        // What the sheet reads of the settings controller, and the presses
        // of its button.
        QQuickItem* controller = h->create(
            "import QtQuick\n"
            "Item {\n"
            "  property bool isChangingPassword: false\n"
            "  property bool isLoading: false\n"
            "  property var currentPasswordController: null\n"
            "  property var newPasswordController: null\n"
            "  property var confirmPasswordController: null\n"
            "  property int updates: 0\n"
            "  signal passwordUpdated()\n"
            "  function startUpdatePassword() { updates++ }\n"
            "  function clearPasswordFields() {}\n"
            "}\n");
        QVERIFY(controller);
        QObject* sheet = MyApp::showDialog(QUrl(u"qrc:/activities/account/ChangePasswordSheet.qml"_s),
                                           {{u"controller"_s, QVariant::fromValue<QObject*>(controller)}});
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), kWait);
        SnackbarOptions message;
        message.title = u"Error"_s;
        message.message = u"New passwords do not match"_s;
        message.backgroundColor = QColor(0xF4, 0x43, 0x36);
        message.durationMs = 60000;
        Snackbar::instance()->show(message);
        QQuickItem* bar = h->findItem(u"snackbar"_s);
        QVERIFY(bar);
        QTRY_COMPARE_WITH_TIMEOUT(bar->opacity(), 1.0, kWait);
        QQuickItem* button = h->findItem(u"updatePasswordButton"_s);
        QVERIFY(button);
        auto* sheetItem = sheet->property("contentItem").value<QQuickItem*>();
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(!sceneRect(bar).intersects(sceneRect(button)), kWait);
        // Still drawn over the sheet, at its top, inside the window.
        QVERIFY(sceneRect(bar).intersects(sceneRect(sheetItem)));
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(sceneRect(bar)));
        QVERIFY(h->click(button));
        QTRY_COMPARE_WITH_TIMEOUT(controller->property("updates").toInt(), 1, kWait);
        QVERIFY(Snackbar::instance()->isShowing());
        // The message itself still takes its own press.
        QVERIFY(h->click(bar));
        QTRY_VERIFY_WITH_TIMEOUT(!Snackbar::instance()->isShowing(), kWait);
        QCOMPARE(controller->property("updates").toInt(), 1);
        // (The sheet is destroyed once it has closed.)
        QPointer<QObject> open(sheet);
        QMetaObject::invokeMethod(sheet, "close");
        QTRY_VERIFY_WITH_TIMEOUT(!open || !open->property("visible").toBool(), kWait);
    }
};

VENDROVA_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
