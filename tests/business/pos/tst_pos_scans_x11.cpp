// Scans as a cashier's scanner gives them: real key events through an X
// server (XTest, 5 ms a key, paced by the server itself), into the business
// workspace with the point of sale shown, the whole program pinned to one
// core. Wherever the focus is in the window (the rail, the account menu,
// the way back to the marketplace) and from the first moment after the POS
// tab was opened (clicked, or Tab and Return on the rail), every scan adds
// exactly its listing, and its Return presses nothing. Each burst's keys are logged with the X server's own
// timestamps and the moment the window got them, so that a lost scan shows
// whether the burst or the program was at fault.
#include "backend_answers.h"
#include "page_harness.h"
#include "pos_fixture.h"
#include "x_input.h"

#include "components/desktop_scanner_listener.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "core/navigator.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <X11/keysym.h>
#include <cstdio>
#include <ctime>
#include <sched.h>

namespace {

constexpr int kKeyMs = 5;          // a scanner's pace
constexpr int kBetweenScansMs = 100;
constexpr quint32 kBurstGapMs = 50; // the longest gap inside a burst

// The X server's clock: Xvfb stamps events with the monotonic clock in ms.
quint32 monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return quint32(quint64(t.tv_sec) * 1000 + quint64(t.tv_nsec) / 1'000'000);
}

QString nameOf(QQuickItem* item)
{
    if (!item)
        return QStringLiteral("(none)");
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->objectName().isEmpty())
            return i == item ? i->objectName() : i->objectName() + QStringLiteral(" (inside)");
    }
    return QString::fromUtf8(item->metaObject()->className());
}

// One key event as the window system handed it to the window.
struct SeenKey {
    bool press = false;
    int key = 0;
    QString text;
    quint32 stampMs = 0;    // the X server's time of the key
    quint32 arrivedMs = 0;  // when the window got it, on the same clock
    QString focus;
};

// Every key event the window system hands to the window (not the keys the
// scanner listener hands on again later).
class KeyLog : public QObject {
public:
    QQuickWindow* window = nullptr;
    QList<SeenKey> keys;

    int pressesSeen(int key) const
    {
        int n = 0;
        for (const SeenKey& k : keys)
            n += k.press && k.key == key;
        return n;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window && event->spontaneous()
            && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            keys.append({event->type() == QEvent::KeyPress, key->key(), key->text(), quint32(key->timestamp()),
                         monotonicMs(), nameOf(window->activeFocusItem())});
        }
        return false;
    }
};

// The bursts among `keys` (from `from`), each its key presses up to its
// Return; a Return alone (a person's) is none.
QList<QList<SeenKey>> burstsOf(const QList<SeenKey>& keys, qsizetype from)
{
    QList<QList<SeenKey>> bursts;
    QList<SeenKey> current;
    for (qsizetype i = from; i < keys.size(); ++i) {
        if (!keys[i].press)
            continue;
        current.append(keys[i]);
        if (keys[i].key == Qt::Key_Return) {
            if (current.size() > 1)
                bursts.append(current);
            current.clear();
        }
    }
    return bursts;
}

struct BurstTimes {
    quint32 widestGapMs = 0;   // by the server's stamps
    quint32 latestMs = 0;      // the longest a key waited for the window
};
BurstTimes timesOf(const QList<SeenKey>& burst)
{
    BurstTimes t;
    for (qsizetype i = 0; i < burst.size(); ++i) {
        if (i > 0)
            t.widestGapMs = std::max(t.widestGapMs, quint32(burst[i].stampMs - burst[i - 1].stampMs));
        t.latestMs = std::max(t.latestMs, quint32(burst[i].arrivedMs - burst[i].stampMs));
    }
    return t;
}

} // namespace

class TestPosScansX11 : public QObject {
    Q_OBJECT
    PosFixture f;
    std::unique_ptr<PageHarness> h;
    std::unique_ptr<XInput> x;
    KeyLog log;
    QStringList titles;
    QByteArray m_display;
    QStringList m_codes;

public:
    explicit TestPosScansX11(QByteArray display) : m_display(std::move(display)) {}

private:
    PosScannerController* pos() { return ServiceRegistry::instance().find<PosScannerController>(); }
    BusinessHomeController* home() { return ServiceRegistry::instance().find<BusinessHomeController>(); }
    QQuickItem* focused() { return h->window()->activeFocusItem(); }
    QPoint centreOf(QQuickItem* item)
    {
        return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    int tabIndexOf(const QString& key)
    {
        const QVariantList tabs = home()->visibleTabs();
        for (int i = 0; i < tabs.size(); ++i)
            if (tabs[i].toMap().value(QStringLiteral("key")).toString() == key)
                return i;
        return -1;
    }
    QString cartText()
    {
        QStringList lines;
        for (const auto& line : pos()->cart())
            lines << line.listing.barcode.value_or(QString()) + u'x' + QString::number(line.quantity);
        return lines.join(u", ");
    }
    // The workspace at 1200 x 800 (the rail shown), its window active for
    // the X server's keys.
    bool openWorkspace()
    {
        answerBusinessHome(*f.backend);
        h = PageHarness::open({1200, 800}, QStringLiteral("/business-home"));
        if (!h || !PageHarness::waitFor([&] { return home() != nullptr; }) || !h->waitIdle())
            return false;
        log.window = h->window();
        log.keys.clear();
        h->window()->requestActivate();
        return PageHarness::waitFor([&] { return h->window()->isActive(); });
    }
    // A real click on the rail's destination `key`.
    bool clickTab(const QString& key)
    {
        QQuickItem* tab = h->findItem(QStringLiteral("railTab_") + key);
        if (!tab || !h->waitIdle())
            return false;
        x->click(centreOf(tab));
        return true;
    }
    // The page's controller's messages, from when it exists.
    QPointer<PosScannerController> m_watched;
    void watchMessages()
    {
        if (!pos() || m_watched == pos())
            return;
        m_watched = pos();
        connect(pos(), &PosScannerController::messageShown, this,
                [this](const QString& title, const QString&) { titles << title; });
    }
    // A person's key: one press and release, handed to the window.
    bool personKey(unsigned long keysym, int qtKey)
    {
        const int before = log.pressesSeen(qtKey);
        x->key(keysym);
        x->flush();
        return PageHarness::waitFor([&] { return log.pressesSeen(qtKey) > before; });
    }
    // All `count` bursts queued from `from` have reached the window, and
    // what the listener held is settled.
    bool burstsArrived(qsizetype from, int count)
    {
        return PageHarness::waitFor([&] {
            watchMessages();
            auto* listener = qobject_cast<DesktopScannerListener*>(h->findItem(QStringLiteral("posScannerView")));
            return burstsOf(log.keys, from).size() >= count && (!listener || listener->heldKeyCount() == 0);
        }, 20000);
    }
    // The bursts the X server itself split: a gap over 50 ms between two of
    // their keys by its own stamps. Such a burst is no scanner's: a person
    // types that slowly.
    int splitBursts(qsizetype from)
    {
        int split = 0;
        for (const auto& burst : burstsOf(log.keys, from))
            split += timesOf(burst).widestGapMs > kBurstGapMs;
        return split;
    }
    // One line for the bursts from `from`: the widest gap inside a burst by
    // the server's stamps, how late the window got a key, where the focus
    // was at each burst's first key.
    void reportBursts(const QString& what, qsizetype from)
    {
        quint32 widest = 0, latest = 0;
        QStringList focus;
        const auto bursts = burstsOf(log.keys, from);
        for (const auto& burst : bursts) {
            const BurstTimes t = timesOf(burst);
            widest = std::max(widest, t.widestGapMs);
            latest = std::max(latest, t.latestMs);
            if (!focus.contains(burst.first().focus))
                focus << burst.first().focus;
        }
        qInfo().noquote() << QStringLiteral("%1: %2 bursts; widest gap inside a burst %3 ms by the X server's "
                                            "stamps; the window had a key up to %4 ms after its stamp; focus at a "
                                            "burst's first key: %5")
                                 .arg(what)
                                 .arg(bursts.size())
                                 .arg(widest)
                                 .arg(latest)
                                 .arg(focus.join(u", "));
    }
    // Each key of each burst from `from`: its stamp (ms, last five digits)
    // and how late the window got it.
    void reportKeys(qsizetype from)
    {
        const auto bursts = burstsOf(log.keys, from);
        for (qsizetype i = 0; i < bursts.size(); ++i) {
            QStringList keys;
            for (const SeenKey& k : bursts[i])
                keys << QStringLiteral("%1@%2+%3")
                            .arg(k.key == Qt::Key_Return ? QStringLiteral("RET") : k.text)
                            .arg(k.stampMs % 100000)
                            .arg(quint32(k.arrivedMs - k.stampMs));
            qInfo().noquote() << QStringLiteral("burst %1 (key@stamp+ms until the window had it): %2")
                                     .arg(i)
                                     .arg(keys.join(u' '));
        }
    }
    // Every scan added exactly its own listing once, nothing else was shown.
    QString wrongOutcome(const QStringList& codes)
    {
        QStringList faults;
        const auto cart = pos()->cart();
        if (cart.size() != codes.size())
            faults << QStringLiteral("%1 lines for %2 scans").arg(cart.size()).arg(codes.size());
        for (const QString& code : codes) {
            int found = 0;
            for (const auto& line : cart)
                found += line.listing.barcode == code && line.quantity == 1;
            if (found != 1)
                faults << QStringLiteral("%1 not added once").arg(code);
        }
        for (const QString& title : std::as_const(titles))
            if (title != QStringLiteral("Added to Cart"))
                faults << QStringLiteral("message \"%1\"").arg(title);
        QQuickItem* search = h->findItem(QStringLiteral("posSearchField"));
        const QString typed = search ? search->property("text").toString() : QString();
        if (!search)
            faults << QStringLiteral("the point of sale is no longer shown");
        else if (!typed.isEmpty())
            faults << QStringLiteral("typed into the search: \"%1\"").arg(typed);
        if (home()->selectedTabIndex() != tabIndexOf(QStringLiteral("pos")))
            faults << QStringLiteral("the tab changed to %1").arg(home()->selectedTabIndex());
        if (Navigator::instance()->currentRoute() != QStringLiteral("/business-home"))
            faults << QStringLiteral("navigated to %1").arg(Navigator::instance()->currentRoute());
        for (const RecordedRequest& r : f.backend->requests())
            if (r.method != QStringLiteral("GET"))
                faults << QStringLiteral("request %1 %2").arg(r.method, r.path);
        if (!faults.isEmpty())
            faults.prepend(QStringLiteral("cart: ") + cartText());
        return faults.join(u"; ");
    }

private slots:
    void initTestCase()
    {
        if (m_display.isEmpty())
            QSKIP("no X display (scripts/test provides one in VENDROVA_TEST_DISPLAY)");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        cpu_set_t set;
        CPU_ZERO(&set);
        QCOMPARE(sched_getaffinity(0, sizeof set, &set), 0);
        QCOMPARE(CPU_COUNT(&set), 1);
        x = std::make_unique<XInput>(m_display);
        QVERIFY2(x->isOpen(), qPrintable(x->error()));
        qApp->installEventFilter(&log);
    }
    void init()
    {
        f.setUpPos(false);
        f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business/settings"), 200,
                      "{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"vat_percentage\":0,"
                      "\"default_currency\":\"NGN\"}}");
        // Thirteen digits, as on the goods.
        m_codes.clear();
        for (int i = 1; i <= 8; ++i) {
            const QString code = QStringLiteral("61512340000%1").arg(i, 2, 10, QLatin1Char('0'));
            m_codes << code;
            f.insert(makeListing(QStringLiteral("L%1").arg(i), QStringLiteral("Item %1").arg(i), 10000.0 * i, {}, {},
                                 QStringLiteral("PRODUCT"), code));
        }
        titles.clear();
    }
    void cleanup()
    {
        log.window = nullptr;
        h.reset();
        if (x)
            x->sync();
        f.tearDownPos();
    }

    // Tab from the page's last control goes on to the workspace's own
    // controls (the account menu, the rail): a keyboard user leaves the page
    // that way. With the focus there, scans still add their listings, their
    // Return presses nothing, and the focus stays where it was; a person's
    // Return still acts on the control.
    void scanWithFocusOutsideThePage_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("personReturnOpensTab");
        QTest::newRow("rail: Dashboard") << "railTab_dashboard" << "dashboard";
        QTest::newRow("account menu") << "avatarButton" << "";
        QTest::newRow("rail: Back to Marketplace") << "railMarketplaceButton" << "";
    }
    void scanWithFocusOutsideThePage()
    {
        QFETCH(QString, target);
        QFETCH(QString, personReturnOpensTab);
        const QStringList codes = m_codes.mid(0, 3);
        for (int attempt = 1;; ++attempt) {
            QVERIFY(openWorkspace());
            QVERIFY(clickTab(QStringLiteral("pos")));
            QVERIFY(PageHarness::waitFor([&] { return nameOf(focused()).startsWith(u"posSearchField"); }));
            watchMessages();
            // Tab, as a person presses it, until the focus is on `target`.
            for (int i = 0; i < 80 && nameOf(focused()) != target; ++i) {
                QQuickItem* before = focused();
                QVERIFY(personKey(XK_Tab, Qt::Key_Tab));
                QVERIFY(PageHarness::waitFor([&] { return focused() != before; }));
            }
            QCOMPARE(nameOf(focused()), target);
            QQuickItem* focusBefore = focused();

            const qsizetype from = log.keys.size();
            for (qsizetype i = 0; i < codes.size(); ++i)
                x->burst(codes[i], kKeyMs, i == 0 ? 0 : kBetweenScansMs);
            QVERIFY2(burstsArrived(from, int(codes.size())),
                     qPrintable(QStringLiteral("%1 of %2 bursts reached the window")
                                    .arg(burstsOf(log.keys, from).size())
                                    .arg(codes.size())));
            PageHarness::waitFor([&] { return pos()->cart().size() >= codes.size(); });
            QVERIFY(h->waitIdle());
            reportBursts(QStringLiteral("attempt %1").arg(attempt), from);
            if (splitBursts(from) > 0) {
                // Not a scanner's bursts: the same again (its Return may have
                // acted as a person's).
                reportKeys(from);
                QVERIFY2(attempt < 3, "the X server split a burst in every attempt");
                cleanup();
                init();
                continue;
            }
            const QString wrong = wrongOutcome(codes);
            if (!wrong.isEmpty())
                reportKeys(from);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            QCOMPARE(focused(), focusBefore);
            break;
        }
        // Tab was not trapped, and the control still answers a person.
        if (!personReturnOpensTab.isEmpty()) {
            QVERIFY(personKey(XK_Return, Qt::Key_Return));
            QVERIFY(PageHarness::waitFor([&] { return home()->selectedTabIndex() == tabIndexOf(personReturnOpensTab); }));
        }
    }

    // The POS tab opened and the scanner used at once: the scans arrive
    // while the page is being built and before it has taken the focus
    // (which is on the rail's button that opened it), the tab clicked or
    // reached with Tab and opened with Return. Five rounds, each from the
    // Dashboard; a round in which the X server itself split a burst does
    // not count.
    void scansInThePageFirstSecond_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("Tab and Return") << true;
    }
    void scansInThePageFirstSecond()
    {
        QFETCH(bool, byKeyboard);
        QVERIFY(openWorkspace());
        int counted = 0;
        for (int round = 0; counted < 5; ++round) {
            QVERIFY2(round < 10, "the X server split a burst in more than half of the rounds");
            QVERIFY(PageHarness::waitFor([&] { return home()->selectedTabIndex() == tabIndexOf(QStringLiteral("dashboard")); }));
            QVERIFY(!h->findItem(QStringLiteral("posScannerView")));
            QVERIFY(h->waitIdle());
            if (byKeyboard) {
                for (int i = 0; i < 20 && nameOf(focused()) != QStringLiteral("railTab_pos"); ++i) {
                    QQuickItem* before = focused();
                    QVERIFY(personKey(XK_Tab, Qt::Key_Tab));
                    QVERIFY(PageHarness::waitFor([&] { return focused() != before; }));
                }
                QCOMPARE(nameOf(focused()), QStringLiteral("railTab_pos"));
            }
            const qsizetype from = log.keys.size();
            if (byKeyboard)
                x->key(XK_Return);
            else
                QVERIFY(clickTab(QStringLiteral("pos")));
            for (qsizetype i = 0; i < m_codes.size(); ++i)
                x->burst(m_codes[i], kKeyMs, i == 0 ? kKeyMs : kBetweenScansMs);
            QVERIFY2(burstsArrived(from, int(m_codes.size())),
                     qPrintable(QStringLiteral("round %1: %2 of %3 bursts reached the window")
                                    .arg(round)
                                    .arg(burstsOf(log.keys, from).size())
                                    .arg(m_codes.size())));
            QVERIFY(pos());
            PageHarness::waitFor([&] { return pos()->cart().size() >= m_codes.size(); });
            QVERIFY(h->waitIdle());
            reportBursts(QStringLiteral("round %1").arg(round), from);
            if (splitBursts(from) > 0) {
                qInfo("round %d does not count: the X server split a burst (its own stamps)", round);
                reportKeys(from);
            } else {
                const QString wrong = wrongOutcome(m_codes);
                if (!wrong.isEmpty())
                    reportKeys(from);
                QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(wrong)));
                ++counted;
            }
            pos()->clearCart();
            pos()->searchController()->clear();
            titles.clear();
            QVERIFY(clickTab(QStringLiteral("dashboard")));
        }
    }
};

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    // An X server of the test's own: the keys it sends go to the window that
    // has the focus, which on the shared display of the tests could be
    // another test's.
    std::unique_ptr<OwnXServer> server;
    if (!qEnvironmentVariableIsEmpty("VENDROVA_TEST_DISPLAY")) {
        server = std::make_unique<OwnXServer>();
        if (server->name().isEmpty()) {
            fprintf(stderr, "Xvfb could not be started\n");
            return 1;
        }
        qputenv("DISPLAY", server->name());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // The program on one core: every thread it starts from here on (the
    // window system's reader, the renderer, the database) shares it. The X
    // server, started before, is the scanner's side and is not pinned.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(0, sched_getcpu()), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        perror("sched_setaffinity");
        return 1;
    }
    QGuiApplication app(argc, argv);
    TestEnvironment::shortenAnimations();
    TestPosScansX11 test(server ? server->name() : QByteArray());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pos_scans_x11.moc"
