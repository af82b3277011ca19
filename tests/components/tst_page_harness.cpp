// The harness's press of a button that the first press disabled
// (PageHarness::pressAgain) lands where a user's press would: a press that
// cannot reach the button (its middle outside the window, a control or a
// modal dialog over it) fails the test instead of passing unseen, and one
// that reaches it is the real press (an enabled button counts a click).
#include <QQuickItem>
#include <QtTest>

#include "page_harness.h"
#include "fake_backend.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

class TestPageHarness : public QObject {
    Q_OBJECT
    FakeBackend m_backend;

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({u"/base"_s});
    }
    void init() { PageHarness::resetApp(); }

    // `scene` holds the button "target" (x, enabled) and what lies about it.
    void pressAgainLandsOrFails_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<bool>("lands");
        QTest::addColumn<int>("clicks");
        const QByteArray button = "Button { id: target; objectName: \"target\"; x: 40; y: 40; width: 120; height: 48;"
                                  " property int clicks: 0; onClicked: clicks++ }\n";
        QTest::newRow("on the button") << button << true << 1;
        QTest::newRow("on the button disabled")
            << QByteArray("Button { objectName: \"target\"; x: 40; y: 40; width: 120; height: 48; enabled: false;"
                          " property int clicks: 0; onClicked: clicks++ }\n")
            << true << 0;
        QTest::newRow("under a picture that takes no press")
            << button + "Rectangle { x: 0; y: 0; width: 300; height: 300; color: \"#80ff0000\" }\n" << true << 1;
        QTest::newRow("beside a message (a popup that is not modal)")
            << button + "Popup { objectName: \"popup\"; x: 200; y: 300; width: 100; height: 40; visible: true;"
                        " closePolicy: Popup.NoAutoClose }\n"
            << true << 1;
        QTest::newRow("its middle outside the window")
            << QByteArray("Button { objectName: \"target\"; x: 560; y: 40; width: 120; height: 48;"
                          " property int clicks: 0; onClicked: clicks++ }\n")
            << false << 0;
        QTest::newRow("under a control that takes the press")
            << button + "MouseArea { x: 0; y: 0; width: 300; height: 300 }\n" << false << 0;
        QTest::newRow("under an item with a tap handler")
            << button + "Item { x: 0; y: 0; width: 300; height: 300; TapHandler {} }\n" << false << 0;
        QTest::newRow("under a modal dialog elsewhere")
            << button + "Popup { objectName: \"popup\"; x: 200; y: 300; width: 100; height: 40; modal: true;"
                        " visible: true; closePolicy: Popup.NoAutoClose }\n"
            << false << 0;
    }
    void pressAgainLandsOrFails()
    {
        QFETCH(QByteArray, scene);
        QFETCH(bool, lands);
        QFETCH(int, clicks);
        auto h = PageHarness::open({600, 500}, u"/base"_s);
        QVERIFY(h);
        QVERIFY(h->waitIdle());
        std::unique_ptr<QQuickItem> host(h->create("import QtQuick\nimport QtQuick.Controls\n"
                                                   "Item { anchors.fill: parent\n" + scene + "}\n"));
        QVERIFY(host);
        QObject* popup = host->findChild<QObject*>(u"popup"_s);
        if (popup)
            QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 10000);
        auto* target = host->findChild<QQuickItem*>(u"target"_s);
        QVERIFY(target);
        if (lands) {
            QVERIFY(h->pressAgain(target));
        } else {
            // The harness fails the test itself; a press it let through
            // leaves the expected failure pending, and the check after it
            // then passes unexpectedly, which fails.
            QEXPECT_FAIL("", "the press does not land on the button", Continue);
            const bool pressed = h->pressAgain(target);
            QVERIFY(true);
            QVERIFY(!pressed);
        }
        QTRY_COMPARE_WITH_TIMEOUT(target->property("clicks").toInt(), clicks, 10000);
    }
};

VENDROVA_TEST_MAIN(TestPageHarness)
#include "tst_page_harness.moc"
