// The keyboard-wedge scanner input of the point of sale: the 50 ms burst
// rule, Enter ending a code, and a scanned code never reaching the focused
// text field while typing by hand still does. Keys are real window key
// events; the scanner's clock is the test's.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

#include "components/desktop_scanner_listener.h"
#include "controllers/business/pos/desktop_scanner_controller.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {

// One key of a sequence: its character ('\n' is Enter) and the time since
// the key before it.
struct TimedKey {
    QChar ch;
    int gapMs;
};
using KeySequence = QList<TimedKey>;

// Every character of `text` `gapMs` after the one before.
KeySequence typed(const QString& text, int gapMs, int firstGapMs = -1)
{
    KeySequence keys;
    for (qsizetype i = 0; i < text.size(); ++i)
        keys.append({text.at(i), i == 0 && firstGapMs >= 0 ? firstGapMs : gapMs});
    return keys;
}
KeySequence enterAfter(int gapMs)
{
    return {{QChar(u'\n'), gapMs}};
}

const char* kPage = R"QML(
import QtQuick
import QtQuick.Controls
import Vendrova 1.0
Item {
    property alias listener: listener
    property var scans: []
    DesktopScannerListener {
        id: listener
        objectName: "listener"
        width: 400; height: 200
        onScan: (code) => { scans.push(code) }
        TextField { objectName: "inside"; width: 300 }
    }
    TextField { objectName: "outside"; y: 250; width: 300 }
}
)QML";

} // namespace

Q_DECLARE_METATYPE(KeySequence)

class TestDesktopScanner : public QObject {
    Q_OBJECT

    QQmlEngine* m_engine = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_page;
    qint64 m_nowUs = 1'000'000'000;

    QQuickItem* child(const char* name) const { return m_page->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    QStringList scans() const { return m_page->property("scans").toStringList(); }

    void press(QChar ch)
    {
        if (ch == u'\n') {
            QTest::keyClick(m_window.get(), Qt::Key_Return);
            return;
        }
        const char c = ch.toLatin1();
        const Qt::KeyboardModifiers mods = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(m_window.get(), c, mods);
    }

private slots:
    void initTestCase()
    {
        DesktopScannerController::setClockForTests([this] { return m_nowUs; });
        MyApp::registerQmlTypes();
        m_engine = new QQmlEngine(this);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(500, 400);
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase()
    {
        m_page.reset();
        m_window.reset();
        DesktopScannerController::setClockForTests(nullptr);
    }
    void init()
    {
        // A fresh page and controller for each case.
        ServiceRegistry::instance().remove<DesktopScannerController>();
        QQmlComponent component(m_engine);
        component.setData(kPage, QUrl(QStringLiteral("qrc:/tests/ScannerPage.qml")));
        m_page.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(m_page, qPrintable(component.errorString()));
        m_page->setParentItem(m_window->contentItem());
        // The listener takes the focus once shown.
        QTRY_VERIFY(child("listener")->hasActiveFocus());
        m_nowUs += 10'000'000;
    }
    void cleanup() { m_page.reset(); }

    // The listener takes the focus when shown, and registers the one
    // controller, which a second listener reuses.
    void takesFocusAndSharesController()
    {
        auto* listener = qobject_cast<DesktopScannerListener*>(child("listener"));
        QVERIFY(listener);
        QTRY_VERIFY(listener->hasActiveFocus());
        QCOMPARE(listener->controller(), ServiceRegistry::instance().find<DesktopScannerController>());
        DesktopScannerListener second;
        QCOMPARE(second.controller(), listener->controller());
    }

    void sequences_data()
    {
        QTest::addColumn<bool>("focusInside");
        QTest::addColumn<KeySequence>("keys");
        QTest::addColumn<QStringList>("expectedScans");
        QTest::addColumn<QString>("expectedField");

        QTest::newRow("burst with a field focused: the field stays empty")
            << true << typed(u"4006381333931"_s, 30) + enterAfter(30) << QStringList{u"4006381333931"_s} << QString();
        QTest::newRow("slow typing reaches the field, Enter is no scan")
            << true << typed(u"abc"_s, 200) + enterAfter(200) << QStringList() << u"abc"_s;
        QTest::newRow("burst without Enter reaches the field")
            << true << typed(u"12345"_s, 10) << QStringList() << u"12345"_s;
        QTest::newRow("Enter more than 50 ms after the burst is no scan")
            << true << typed(u"123"_s, 10) + enterAfter(60) << QStringList() << u"123"_s;
        QTest::newRow("a 60 ms pause drops what came before it")
            << true << typed(u"111"_s, 10) + typed(u"222"_s, 10, 60) + enterAfter(10) << QStringList{u"222"_s}
            << u"111"_s;
        QTest::newRow("the code is trimmed")
            << true << typed(u" 77 "_s, 10) + enterAfter(10) << QStringList{u"77"_s} << QString();
        QTest::newRow("a burst of blanks scans nothing")
            << true << typed(u"   "_s, 10) + enterAfter(10) << QStringList() << u"   "_s;
        QTest::newRow("one character then Enter within 50 ms is a code")
            << true << typed(u"7"_s, 10, 500) + enterAfter(20) << QStringList{u"7"_s} << QString();
        QTest::newRow("Enter with nothing gathered is no scan")
            << true << enterAfter(500) << QStringList() << QString();
        QTest::newRow("upper case with Shift between the keys")
            << true << typed(u"AB12"_s, 10) + enterAfter(10) << QStringList{u"AB12"_s} << QString();
        QTest::newRow("typing by hand, then a scan")
            << true << typed(u"ab"_s, 300) + typed(u"999"_s, 10, 300) + enterAfter(10) << QStringList{u"999"_s}
            << u"ab"_s;
        QTest::newRow("two scans in a row")
            << true << typed(u"111"_s, 10) + enterAfter(10) + typed(u"222"_s, 10, 200) + enterAfter(10)
            << QStringList{u"111"_s, u"222"_s} << QString();
        QTest::newRow("focus outside the page: keys are left alone")
            << false << typed(u"555"_s, 10) + enterAfter(10) << QStringList() << u"555"_s;
    }
    void sequences()
    {
        QFETCH(bool, focusInside);
        QFETCH(KeySequence, keys);
        QFETCH(QStringList, expectedScans);
        QFETCH(QString, expectedField);

        auto* listener = qobject_cast<DesktopScannerListener*>(child("listener"));
        QQuickItem* field = child(focusInside ? "inside" : "outside");
        QQuickItem* other = child(focusInside ? "outside" : "inside");
        QVERIFY(listener && field && other);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());

        for (const TimedKey& key : keys) {
            m_nowUs += qint64(key.gapMs) * 1000;
            press(key.ch);
        }
        // Long after the last key: whatever was held has been let go.
        m_nowUs += 1'000'000;
        QTRY_COMPARE_WITH_TIMEOUT(listener->heldKeyCount(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), expectedField, 5000);
        QCOMPARE(scans(), expectedScans);
        QCOMPARE(other->property("text").toString(), QString());
        // Typed characters arrive in their order, after the ones before.
        QVERIFY(field->hasActiveFocus());
    }

    // The rule on its own: only key-down events count.
    void repeatsAndReleasesChangeNothing()
    {
        DesktopScannerController controller;
        QStringList scanned;
        const auto onScan = [&](const QString& code) { scanned << code; };
        QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QVERIFY(!controller.handleKeyEvent(&a, onScan));
        const qint64 first = *controller.lastKeyTime();

        m_nowUs += 40'000;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s, true);
        QVERIFY(!controller.handleKeyEvent(&release, onScan));
        QVERIFY(!controller.handleKeyEvent(&repeat, onScan));
        QCOMPARE(*controller.lastKeyTime(), first);
        QCOMPARE(controller.buffer(), QStringList{u"a"_s});

        // A key without a character refreshes the time and adds nothing.
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(!controller.handleKeyEvent(&shift, onScan));
        QCOMPARE(*controller.lastKeyTime(), first + 40'000);
        QCOMPARE(controller.buffer(), QStringList{u"a"_s});

        // The keypad's Enter is not the Enter that ends a code.
        m_nowUs += 40'000;
        QKeyEvent keypadEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, u"\r"_s);
        QVERIFY(!controller.handleKeyEvent(&keypadEnter, onScan));
        QVERIFY(scanned.isEmpty());

        m_nowUs += 40'000;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QVERIFY(controller.handleKeyEvent(&enter, onScan));
        QCOMPARE(scanned, QStringList{u"a"_s});
        QVERIFY(controller.buffer().isEmpty());
    }
};

VENDROVA_TEST_MAIN(TestDesktopScanner)

#include "tst_desktop_scanner.moc"
