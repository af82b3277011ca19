// The keyboard-wedge scanner input of the point of sale: the 50 ms burst
// rule, Enter ending a code, and a scanned code never reaching the focused
// text field while typing by hand still does. Keys are key events posted to
// the window with the test's timestamps; the window's thread is blocked on
// purpose in the middle of bursts, and the result must not change.
#include <QGuiApplication>
#include <QElapsedTimer>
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
    // The keys' timestamps, in ms (the system's 32-bit clock).
    quint32 m_stampMs = 1'000'000;

    QQuickItem* child(const char* name) const { return m_page->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    QStringList scans() const { return m_page->property("scans").toStringList(); }

    // Posts the press and release of `ch` ('\n' is Enter) to the window,
    // stamped with the test's time; handled when the event loop gets to it.
    void press(QChar ch)
    {
        int key = Qt::Key_Return;
        QString text = u"\r"_s;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        if (ch != u'\n') {
            key = ch.toUpper().unicode();
            text = QString(ch);
            if (ch.isUpper())
                mods = Qt::ShiftModifier;
        }
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            auto* event = new QKeyEvent(type, key, mods, text);
            event->setTimestamp(m_stampMs);
            QCoreApplication::postEvent(m_window.get(), event);
        }
    }
    void post(const KeySequence& keys)
    {
        for (const TimedKey& key : keys) {
            m_stampMs += quint32(key.gapMs);
            press(key.ch);
        }
    }
    // Posts a task that blocks the window's thread for `ms` of real time,
    // then posts `after` (keys that arrived meanwhile, so queued behind
    // whatever timer ran out during the block).
    void postBlock(int ms, const KeySequence& after = {})
    {
        QMetaObject::invokeMethod(m_window.get(), [this, ms, after] {
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < ms) {
            }
            post(after);
        }, Qt::QueuedConnection);
    }
    // Waits until everything posted so far has been handled.
    bool drained()
    {
        bool done = false;
        QMetaObject::invokeMethod(m_window.get(), [&done] { done = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&done] { return done; }, 5000);
    }
    // Types `text` by hand into the focused field and waits until it is there.
    void typeByHand(QQuickItem* field, const QString& text)
    {
        const QString before = field->property("text").toString();
        post(typed(text, 150, 1000));
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), before + text, 5000);
    }

private slots:
    void initTestCase()
    {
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
        m_stampMs += 10'000;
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
        QTest::addColumn<bool>("pageShown");
        QTest::addColumn<KeySequence>("keys");
        QTest::addColumn<QStringList>("expectedScans");
        QTest::addColumn<QString>("expectedField");

        QTest::newRow("burst with a field focused: the field stays empty")
            << true << true << typed(u"4006381333931"_s, 30) + enterAfter(30) << QStringList{u"4006381333931"_s} << QString();
        QTest::newRow("slow typing reaches the field, Enter is no scan")
            << true << true << typed(u"abc"_s, 200) + enterAfter(200) << QStringList() << u"abc"_s;
        QTest::newRow("burst without Enter reaches the field")
            << true << true << typed(u"12345"_s, 10) << QStringList() << u"12345"_s;
        QTest::newRow("Enter more than 50 ms after the burst is no scan")
            << true << true << typed(u"123"_s, 10) + enterAfter(60) << QStringList() << u"123"_s;
        QTest::newRow("a 60 ms pause drops what came before it")
            << true << true << typed(u"111"_s, 10) + typed(u"222"_s, 10, 60) + enterAfter(10) << QStringList{u"222"_s}
            << u"111"_s;
        QTest::newRow("the code is trimmed")
            << true << true << typed(u" 77 "_s, 10) + enterAfter(10) << QStringList{u"77"_s} << QString();
        QTest::newRow("a burst of blanks scans nothing")
            << true << true << typed(u"   "_s, 10) + enterAfter(10) << QStringList() << u"   "_s;
        QTest::newRow("one character then Enter within 50 ms is a code")
            << true << true << typed(u"7"_s, 10, 500) + enterAfter(20) << QStringList{u"7"_s} << QString();
        QTest::newRow("Enter with nothing gathered is no scan")
            << true << true << enterAfter(500) << QStringList() << QString();
        QTest::newRow("upper case with Shift between the keys")
            << true << true << typed(u"AB12"_s, 10) + enterAfter(10) << QStringList{u"AB12"_s} << QString();
        QTest::newRow("typing by hand, then a scan")
            << true << true << typed(u"ab"_s, 300) + typed(u"999"_s, 10, 300) + enterAfter(10) << QStringList{u"999"_s}
            << u"ab"_s;
        QTest::newRow("two scans in a row")
            << true << true << typed(u"111"_s, 10) + enterAfter(10) + typed(u"222"_s, 10, 200) + enterAfter(10)
            << QStringList{u"111"_s, u"222"_s} << QString();
        // While the page is shown, the scanner is its own wherever the
        // focus is in the window; a person's typing still reaches the field.
        QTest::newRow("focus outside the shown page: the burst is still a scan")
            << false << true << typed(u"555"_s, 10) + enterAfter(10) << QStringList{u"555"_s} << QString();
        QTest::newRow("focus outside the shown page: slow typing reaches the field")
            << false << true << typed(u"abc"_s, 200) + enterAfter(200) << QStringList() << u"abc"_s;
        QTest::newRow("page hidden: keys are left alone")
            << false << false << typed(u"555"_s, 10) + enterAfter(10) << QStringList() << u"555"_s;
    }
    void sequences()
    {
        QFETCH(bool, focusInside);
        QFETCH(bool, pageShown);
        QFETCH(KeySequence, keys);
        QFETCH(QStringList, expectedScans);
        QFETCH(QString, expectedField);

        auto* listener = qobject_cast<DesktopScannerListener*>(child("listener"));
        QQuickItem* field = child(focusInside ? "inside" : "outside");
        QQuickItem* other = child(focusInside ? "outside" : "inside");
        QVERIFY(listener && field && other);
        // Hidden, as under another page.
        listener->setVisible(pageShown);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());

        post(keys);
        QVERIFY(drained());
        // Whatever was held is let go once no key follows.
        QTRY_COMPARE_WITH_TIMEOUT(listener->heldKeyCount(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), expectedField, 5000);
        QCOMPARE(scans(), expectedScans);
        QCOMPARE(other->property("text").toString(), QString());
        // Typed characters arrive in their order, after the ones before.
        QVERIFY(field->hasActiveFocus());
    }

    // A burst 8 ms a key while the window's thread is blocked for 200 ms in
    // its middle is one scan: the keys' timestamps time it, not when they
    // are handled. The rest of the burst is either already queued when the
    // block starts or arrives during it (queued behind the timer that ran
    // out meanwhile). Text typed by hand before stays as it was, and the
    // scan's Enter never reaches the field.
    void blockedInsideBurst_data()
    {
        QTest::addColumn<QString>("typedBefore");
        QTest::addColumn<int>("blockAfter");      // keys of the burst before the block
        QTest::addColumn<bool>("restDuringBlock");
        QTest::addColumn<quint32>("startMs");     // the clock before the burst
        const QString empty;
        QTest::newRow("rest already queued") << empty << 6 << false << 0u;
        QTest::newRow("rest arrives during the block") << empty << 6 << true << 0u;
        QTest::newRow("block after the first key") << empty << 1 << true << 0u;
        QTest::newRow("block before Enter") << empty << 13 << true << 0u;
        QTest::newRow("typed text in the field") << u"Cola"_s << 6 << true << 0u;
        QTest::newRow("typed text, rest queued") << u"Cola"_s << 6 << false << 0u;
        QTest::newRow("across the clock's wrap") << empty << 6 << true << quint32(0xFFFF'FFFFu - 40);
    }
    void blockedInsideBurst()
    {
        QFETCH(QString, typedBefore);
        QFETCH(int, blockAfter);
        QFETCH(bool, restDuringBlock);
        QFETCH(quint32, startMs);
        const QString code = u"6151234001968"_s;

        auto* listener = qobject_cast<DesktopScannerListener*>(child("listener"));
        QQuickItem* field = child("inside");
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        if (!typedBefore.isEmpty())
            typeByHand(field, typedBefore);
        if (startMs != 0)
            m_stampMs = startMs;

        const KeySequence burst = typed(code, 8, 1000) + enterAfter(8);
        post(burst.mid(0, blockAfter));
        if (restDuringBlock) {
            postBlock(200, burst.mid(blockAfter));
        } else {
            postBlock(200);
            post(burst.mid(blockAfter));
        }
        QTRY_COMPARE_WITH_TIMEOUT(scans(), QStringList{code}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(listener->heldKeyCount(), 0, 5000);
        QCOMPARE(field->property("text").toString(), typedBefore);

        // Typing goes on as before, and the next burst is one scan too.
        typeByHand(field, u"x"_s);
        post(typed(u"4006381333931"_s, 8, 1000) + enterAfter(8));
        QTRY_COMPARE_WITH_TIMEOUT(scans(), (QStringList{code, u"4006381333931"_s}), 5000);
        QCOMPARE(field->property("text").toString(), typedBefore + u"x"_s);
    }

    // A run the listener already let on to the field (its next keys were
    // delayed past both waits) is still a code when its Enter follows within
    // 50 ms by the timestamps: the Enter scans it and does not reach the
    // field. Later than 50 ms, Enter is the field's.
    void enterAfterLetGo_data()
    {
        QTest::addColumn<int>("enterGapMs");
        QTest::addColumn<QStringList>("expectedScans");
        QTest::newRow("Enter 8 ms after") << 8 << QStringList{u"6002"_s};
        QTest::newRow("Enter 60 ms after") << 60 << QStringList();
    }
    void enterAfterLetGo()
    {
        QFETCH(int, enterGapMs);
        QFETCH(QStringList, expectedScans);
        auto* listener = qobject_cast<DesktopScannerListener*>(child("listener"));
        QQuickItem* field = child("inside");
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        int entersSeen = 0;
        auto* counter = new QObject(field);
        struct Filter : QObject {
            int* count;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return)
                    ++*count;
                return false;
            }
        };
        auto* filter = new Filter;
        filter->setParent(counter);
        filter->count = &entersSeen;
        field->installEventFilter(filter);

        post(typed(u"6002"_s, 8, 1000));
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), u"6002"_s, 5000);
        QCOMPARE(listener->heldKeyCount(), 0);
        post(enterAfter(enterGapMs));
        QTRY_COMPARE_WITH_TIMEOUT(listener->heldKeyCount(), 0, 5000);
        if (expectedScans.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(entersSeen, 1, 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(scans(), expectedScans, 5000);
        QCOMPARE(scans(), expectedScans);
        QCOMPARE(entersSeen, expectedScans.isEmpty() ? 1 : 0);
        field->removeEventFilter(filter);
        delete counter;
    }

    // The rule on its own, by the keys' timestamps: only key-downs count
    // (a release or a repeat does not keep a run going); a key without a
    // character keeps it going and adds nothing; the keypad's Enter is a
    // key like any other; the clock's wrap is no pause.
    void rule_data()
    {
        QTest::addColumn<quint32>("startMs");
        QTest::addColumn<QList<int>>("gapsMs");   // before the release, repeat, Shift, keypad Enter, Enter
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("release and repeat do not count") << 5000u << QList<int>{40, 0, 20, 0, 0} << QStringList();
        QTest::newRow("Shift and keypad Enter keep the run") << 5000u << QList<int>{10, 0, 30, 40, 40}
                                                             << QStringList{u"a"_s};
        QTest::newRow("across the wrap") << quint32(0xFFFF'FFF0u) << QList<int>{10, 0, 30, 40, 40}
                                         << QStringList{u"a"_s};
        QTest::newRow("a clock gone back is a pause") << 5000u << QList<int>{10, 0, 30, 40, -90}
                                                      << QStringList();
    }
    void rule()
    {
        QFETCH(quint32, startMs);
        QFETCH(QList<int>, gapsMs);
        QFETCH(QStringList, expected);
        DesktopScannerController controller;
        QStringList scanned;
        const auto onScan = [&](const QString& code) { scanned << code; };
        quint32 now = startMs;
        const auto stamped = [&](QKeyEvent* e, int gapMs) {
            now += quint32(gapMs);
            e->setTimestamp(now);
            return e;
        };
        QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QVERIFY(!controller.handleKeyEvent(stamped(&a, 0), onScan));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s, true);
        QVERIFY(!controller.handleKeyEvent(stamped(&release, gapsMs[0]), onScan));
        QVERIFY(!controller.handleKeyEvent(stamped(&repeat, gapsMs[1]), onScan));
        QCOMPARE(controller.buffer(), QStringList{u"a"_s});
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(!controller.handleKeyEvent(stamped(&shift, gapsMs[2]), onScan));
        QKeyEvent keypadEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, u"\r"_s);
        QVERIFY(!controller.handleKeyEvent(stamped(&keypadEnter, gapsMs[3]), onScan));
        QVERIFY(scanned.isEmpty());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QCOMPARE(controller.handleKeyEvent(stamped(&enter, gapsMs[4]), onScan), !expected.isEmpty());
        QCOMPARE(scanned, expected);
        QVERIFY(controller.buffer().isEmpty());
    }
};

VENDROVA_TEST_MAIN(TestDesktopScanner)

#include "tst_desktop_scanner.moc"
