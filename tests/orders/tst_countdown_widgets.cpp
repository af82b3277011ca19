// The countdown widgets: the band of the delivery card at every boundary, the
// boxes and the compact text, on a clock the test holds (nothing waits for
// real seconds), and the real QML card and box: the expired state, the
// extension row, a new target shown at once, the same instant in two zones,
// and the timer stopping when the widget goes.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "components/countdown_ticker.h"
#include "core/clock.h"
#include "my_app.h"
#include "test_env.h"

using namespace Countdown;

namespace {
// Millisecond units that every row below is built from; for example, 12 * kHour - kSec is
// 43,199,000 ms, one second under the 12-hour boundary.
constexpr qint64 kSec = 1000;
constexpr qint64 kMin = 60 * kSec;
constexpr qint64 kHour = 60 * kMin;
constexpr qint64 kDay = 24 * kHour;
// The held clock: 2025-03-01T12:00:00Z plus whatever the test adds.
const qint64 kStart = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
// The only time the widgets see once initTestCase installs the override. Tests move it by adding
// to it, and init sets it back to kStart before each test so no test inherits another's advance.
qint64 g_nowMs = kStart;
} // namespace

// Checks the pure Countdown functions directly and the QML widgets through one item at a time,
// loaded into a single window that stays shown for the whole run.
class TestCountdownWidgets : public QObject {
    Q_OBJECT
    QQmlEngine* m_engine = nullptr;
    // Kept shown and exposed for every test, so visibility and layout checks run against a real
    // scene rather than an unshown item.
    std::unique_ptr<QQuickWindow> m_window;
    // The single item under test. Resetting it destroys the widget, which timerStopsWithWidget
    // relies on when it counts running tickers.
    std::unique_ptr<QQuickItem> m_item;

    // Prepends the three imports to the QML text, creates the root and parents it into the window.
    // The previous item is destroyed first, so find and text only ever search the newest one; on a
    // compile error it warns and returns null for the caller's QVERIFY to catch.
    QQuickItem* load(const QString& qml)
    {
        m_item.reset();
        QQmlComponent component(m_engine);
        component.setData(("import QtQuick\nimport Vendrova 1.0\nimport \"qrc:/components\"\n" + qml).toUtf8(),
                          QUrl(QStringLiteral("qrc:/tests/countdown.qml")));
        QObject* object = component.create();
        if (!object)
            qWarning() << component.errorString();
        m_item.reset(qobject_cast<QQuickItem*>(object));
        if (m_item)
            m_item->setParentItem(m_window->contentItem());
        return m_item.get();
    }
    // Walks depth-first, parent before children, so the first match in `out` is the first named
    // item in that order; a null start adds nothing.
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
    {
        if (!item)
            return;
        if (item->objectName() == name)
            out << item;
        for (QQuickItem* child : item->childItems())
            collect(child, name, out);
    }
    // Returns null when no item under the current root carries the name.
    QQuickItem* find(const char* name) const
    {
        QList<QQuickItem*> out;
        collect(m_item.get(), QLatin1String(name), out);
        return out.isEmpty() ? nullptr : out.first();
    }
    // A missing item reads as "<missing name>" rather than an empty string, so a failed comparison
    // names the absent objectName instead of matching an empty expectation.
    QString text(const char* name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
    // False both for an absent item and for a hidden one; isVisible is also false when any
    // ancestor is hidden.
    bool shown(const char* name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // The target `ms` after the held clock, as an ISO text in UTC.
    static QString target(qint64 ms)
    {
        // Reads g_nowMs at call time, so a target built after the clock moved is relative to the
        // new time, not to kStart.
        return QDateTime::fromMSecsSinceEpoch(g_nowMs + ms, Qt::UTC).toString(Qt::ISODateWithMs);
    }
    // `extra` is pasted verbatim into the object body, so it can add properties or handlers
    // separated by semicolons; targetIso is parsed by the JavaScript Date constructor.
    static QString card(const QString& targetIso, const QString& extra = {})
    {
        return QStringLiteral("DeliveryCountdownCard { width: 420; title: \"Delivery Protection Countdown\"; "
                              "targetDate: new Date(\"%1\"); %2 }")
            .arg(targetIso, extra);
    }

private slots:
    // The override must be in place before any widget loads, and the window must be exposed before
    // items are parented into it.
    void initTestCase()
    {
        Clock::setOverride([] { return QDateTime::fromMSecsSinceEpoch(g_nowMs, Qt::UTC); });
        MyApp::registerQmlTypes();
        m_engine = new QQmlEngine(this);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(600, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Tears down in reverse: the item, then the window, and only then the clock override.
    void cleanupTestCase()
    {
        m_item.reset();
        m_window.reset();
        Clock::setOverride(nullptr);
    }
    // Needed because newTargetAndTicks advances the clock.
    void init() { g_nowMs = kStart; }

    // Rows sit on both sides of each boundary. Zero is already Expired, one second under 12 h is
    // Expiring Soon, exactly 12 h is Under 48 Hours, one millisecond under 48 h still is, and
    // exactly 48 h is Active, so each band includes its lower edge.
    void bands_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("badge");
        QTest::newRow("past") << -5 * kSec << int(Band::Expired) << "Expired";
        QTest::newRow("zero") << qint64(0) << int(Band::Expired) << "Expired";
        QTest::newRow("one second") << kSec << int(Band::ExpiringSoon) << "Expiring Soon";
        QTest::newRow("11:59:59") << 12 * kHour - kSec << int(Band::ExpiringSoon) << "Expiring Soon";
        QTest::newRow("12 h") << 12 * kHour << int(Band::Under48Hours) << "Under 48 Hours";
        QTest::newRow("47:59") << 48 * kHour - kMin << int(Band::Under48Hours) << "Under 48 Hours";
        QTest::newRow("47:59:59.999") << 48 * kHour - 1 << int(Band::Under48Hours) << "Under 48 Hours";
        QTest::newRow("48 h") << 48 * kHour << int(Band::Active) << "Active";
        QTest::newRow("100 days") << 100 * kDay << int(Band::Active) << "Active";
    }
    void bands()
    {
        QFETCH(qint64, left);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(kStart, Qt::UTC);
        // remainingMs clamps a past target to zero; for example, -5 s gives 0, which band maps to
        // Expired.
        const qint64 remaining = remainingMs(now.addMSecs(left), now);
        QCOMPARE(remaining, std::max<qint64>(left, 0));
        QTEST(int(band(remaining)), "band");
        QTEST(badge(band(remaining)), "badge");
    }

    void texts_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("boxes");   // days:hours:minutes:seconds
        QTest::addColumn<QString>("compact");
        // Zero fills the boxes with zeros, but the compact form reads Expired instead of "0m 0s".
        QTest::newRow("zero") << qint64(0) << "00:00:00:00" << "Expired";
        QTest::newRow("45 s") << 45 * kSec << "00:00:00:45" << "0m 45s";
        QTest::newRow("3h 2m 1s") << 3 * kHour + 2 * kMin + kSec << "00:03:02:01" << "3h 2m 1s";
        QTest::newRow("1d 0h 5m 3s") << kDay + 5 * kMin + 3 * kSec << "01:00:05:03" << "1d 0h 5m 3s";
        // 59,999 ms gives 59 seconds, so the fraction is truncated, not rounded up to a minute.
        QTest::newRow("fraction dropped") << 59 * kSec + 999 << "00:00:00:59" << "0m 59s";
        // Days have no two-digit cap, so 100 days stays "100".
        QTest::newRow("100 days") << 100 * kDay + 23 * kHour << "100:23:00:00" << "100d 23h 0m 0s";
    }
    void texts()
    {
        QFETCH(qint64, left);
        const Units u = split(left);
        // Built here only to compare split and twoDigits; the widget's own boxes are checked in
        // cardBoxesAndTarget.
        const QString boxes = QStringList{twoDigits(u.days), twoDigits(u.hours), twoDigits(u.minutes), twoDigits(u.seconds)}
                                  .join(u':');
        QTEST(boxes, "boxes");
        QTEST(compactText(left), "compact");
    }

    // The card at each band boundary, drawn from the held clock.
    void cardBands_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        // Colours are compared through QColor::name(), which gives lowercase #rrggbb, so the
        // card's colour must resolve to exactly these.
        QTest::newRow("expired") << -kHour << "Expired" << "#f5f5f5";
        QTest::newRow("11:59:59") << 12 * kHour - kSec << "Expiring Soon" << "#ffebee";
        QTest::newRow("12 h") << 12 * kHour << "Under 48 Hours" << "#fff3e0";
        QTest::newRow("47:59") << 48 * kHour - kMin << "Under 48 Hours" << "#fff3e0";
        QTest::newRow("48 h") << 48 * kHour << "Active" << "#f0fdfa";
    }
    void cardBands()
    {
        QFETCH(qint64, left);
        QQuickItem* item = load(card(target(left)));
        QVERIFY(item);
        QTEST(text("countdownBadge"), "badge");
        QTEST(item->property("color").value<QColor>().name(), "colour");
    }

    void cardExpired()
    {
        // Even with canExtend true and an action set, an expired card hides the unit boxes and the
        // extension row and shows only the elapsed text.
        QQuickItem* item = load(card(target(-kDay), QStringLiteral("canExtend: true; extendAction: function() {}")));
        QVERIFY(item);
        QVERIFY(shown("countdownElapsed"));
        QCOMPARE(text("countdownElapsed"), QStringLiteral("Auto-confirmation period has elapsed."));
        QVERIFY(!shown("countdownUnits"));
        QVERIFY(!shown("countdownExtendRow"));
    }

    void cardBoxesAndTarget()
    {
        // The target is 100 days, 2 h, 3 min and 4 s ahead. Days show as "100" and the other units
        // are padded to two digits.
        QQuickItem* item = load(card(target(100 * kDay + 2 * kHour + 3 * kMin + 4 * kSec)));
        QVERIFY(item);
        QCOMPARE(text("countdown_days"), QStringLiteral("100"));
        QCOMPARE(text("countdown_hours"), QStringLiteral("02"));
        QCOMPARE(text("countdown_minutes"), QStringLiteral("03"));
        QCOMPARE(text("countdown_seconds"), QStringLiteral("04"));
        QCOMPARE(text("countdownTitle"), QStringLiteral("Delivery Protection Countdown"));
        // Local time, whatever zone the test runs in.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(g_nowMs + 100 * kDay + 2 * kHour + 3 * kMin + 4 * kSec,
                                                               Qt::UTC)
                                    .toLocalTime();
        // The expectation is built in US English and the machine's local zone, the same way the
        // label must be, so the check passes in any zone.
        QCOMPARE(text("countdownTarget"),
                 QStringLiteral("Target: ")
                     + QLocale(QLocale::English, QLocale::UnitedStates)
                           .toString(local, QStringLiteral("ddd, MMM d, yyyy \u2022 h:mm AP")));
    }

    void extensionRow_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("shown");
        // The row needs both canExtend and an action; either one alone hides it.
        QTest::newRow("can extend, action") << "canExtend: true; extendAction: function() { extended = true }" << true;
        QTest::newRow("can extend, no action") << "canExtend: true" << false;
        QTest::newRow("action, cannot extend") << "canExtend: false; extendAction: function() { extended = true }"
                                               << false;
    }
    void extensionRow()
    {
        QFETCH(QString, extra);
        // The added `extended` property lets the action's function record that it ran.
        QQuickItem* item = load(card(target(3 * kDay), QStringLiteral("property bool extended: false; ") + extra));
        QVERIFY(item);
        QTEST(shown("countdownExtendRow"), "shown");
        if (!shown("countdownExtendRow"))
            return;
        QQuickItem* button = find("extendDeliveryButton");
        QVERIFY(button);
        // Emits the button's clicked signal directly rather than simulating a mouse click, so only
        // the wiring to extendAction is tested.
        QMetaObject::invokeMethod(button, "clicked");
        QVERIFY(item->property("extended").toBool());
    }

    // A new target from the parent shows at once; the held clock moving on
    // shows on the next tick, across a band boundary.
    void newTargetAndTicks()
    {
        QQuickItem* item = load(card(target(3 * kDay)));
        QVERIFY(item);
        QCOMPARE(text("countdownBadge"), QStringLiteral("Active"));
        // The next line reads the badge at once, so a new target must redraw synchronously,
        // without waiting for a tick. With 2 h left, under 12 h, the badge reads Expiring Soon.
        item->setProperty("targetDate", QDateTime::fromMSecsSinceEpoch(g_nowMs + 2 * kHour, Qt::UTC));
        QCOMPARE(text("countdownBadge"), QStringLiteral("Expiring Soon"));
        QCOMPARE(text("countdown_hours"), QStringLiteral("02"));
        g_nowMs += 2 * kHour;   // the deadline passes
        // Moving g_nowMs sends the widget no notice, so this polls until the next tick reads the
        // new time. Remaining is then 0 and the band is Expired.
        QTRY_COMPARE(text("countdownBadge"), QStringLiteral("Expired"));
        QVERIFY(shown("countdownElapsed"));
        // It keeps ticking after zero.
        auto* ticker = item->property("ticker").value<CountdownTicker*>();
        QVERIFY(ticker);
        QVERIFY(ticker->running());
    }

    // The same instant given with an offset and in UTC counts the same.
    void sameInstantInAnyZone()
    {
        // 30 h 15 min ahead splits into 1 day, 6 h and 15 min, so the concatenated boxes read
        // "010615".
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(g_nowMs + 30 * kHour + 15 * kMin, Qt::UTC);
        QQuickItem* utcItem = load(card(instant.toString(Qt::ISODate)));
        QVERIFY(utcItem);
        const QString utcText = text("countdown_days") + text("countdown_hours") + text("countdown_minutes");
        // The same instant written with a -05:00 offset. utcText was captured first because this
        // load destroys the UTC card.
        QQuickItem* offsetItem = load(card(instant.toOffsetFromUtc(-5 * 3600).toString(Qt::ISODate)));
        QVERIFY(offsetItem);
        QCOMPARE(text("countdown_days") + text("countdown_hours") + text("countdown_minutes"), utcText);
        QCOMPARE(utcText, QStringLiteral("010615"));
    }

    void compactBox_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("colour");
        // The dispute box has one colour while running and another once the deadline has passed; a
        // past deadline shows "Expired".
        QTest::newRow("running") << kDay + 5 * kMin + 3 * kSec << "1d 0h 5m 3s" << "#fff8e1";
        QTest::newRow("45 s") << 45 * kSec << "0m 45s" << "#fff8e1";
        QTest::newRow("past") << -kSec << "Expired" << "#ffebee";
    }
    void compactBox()
    {
        QFETCH(qint64, left);
        QQuickItem* item = load(QStringLiteral("DisputeCountdownWidget { label: \"Time left to submit response\"; "
                                               "deadline: new Date(\"%1\") }")
                                    .arg(target(left)));
        QVERIFY(item);
        QTEST(text("disputeCountdownTime"), "shown");
        QCOMPARE(text("disputeCountdownLabel"), QStringLiteral("Time left to submit response"));
        QTEST(item->property("color").value<QColor>().name(), "colour");
    }

    // Removing a widget stops its timer.
    void timerStopsWithWidget()
    {
        // Drops any item left by an earlier test so that its ticker is not part of the baseline.
        m_item.reset();
        // runningCount spans every ticker in the process, so the test compares against a baseline
        // rather than zero.
        const int before = CountdownTicker::runningCount();
        QVERIFY(load(QStringLiteral("Column { DeliveryCountdownCard { targetDate: new Date(\"%1\") } "
                                    "DisputeCountdownWidget { deadline: new Date(\"%1\") } }")
                         .arg(target(kHour))));
        // Each of the two widgets in the Column adds exactly one running ticker when it loads.
        QCOMPARE(CountdownTicker::runningCount(), before + 2);
        m_item.reset();
        // Destroying the Column destroys both children, and their tickers stop with them.
        QCOMPARE(CountdownTicker::runningCount(), before);
    }
};

VENDROVA_TEST_MAIN(TestCountdownWidgets)
#include "tst_countdown_widgets.moc"
