// The marketplace cart: line keys (listing, quote, package), refusals,
// steppers, grouping by business, prices and pictures read from the copies,
// and the lines kept in a real file across a restart.
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

#include "await_task.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "jwt.h"
#include "services/cart_service.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {
QVariantMap listing(const QString& id, const QString& business, const QString& package = {}, const QString& quote = {})
{
    QVariantMap m{{"id", id}, {"name", "Item " + id}, {"business_id", business}, {"business_name", "Shop " + business},
                  {"selling_price", 150000.0}, {"business_currency", "NGN"}};
    if (!package.isEmpty())
        m["selected_package_name"] = package;
    if (!quote.isEmpty())
        m["quote_id"] = quote;
    return m;
}

// "<id>/<package>/<quote>xN" per line, in cart order.
QStringList describe(const CartService& cart)
{
    QStringList out;
    for (const auto& item : cart.items())
        out << QStringLiteral("%1/%2/%3x%4").arg(item.listingId(), item.packageName(), item.quoteId()).arg(item.quantity);
    return out;
}

// The lines as the cart's `items` and `groups` properties show them ("<key>
// xN", in cart order; the groups' lines one after the other): they are kept
// between reads, and must show every change of the lines.
QStringList shownItems(const CartService& cart)
{
    QStringList out;
    for (const QVariant& v : cart.itemsVariant())
        out << v.toMap().value("key").toString() + QStringLiteral("x%1").arg(v.toMap().value("quantity").toInt());
    return out;
}
QStringList shownGroupLines(const CartService& cart)
{
    QStringList out;
    for (const QVariant& g : cart.groupEntries()->entries())
        for (const QVariant& v : g.toMap().value("items").toList())
            out << v.toMap().value("key").toString() + QStringLiteral("x%1").arg(v.toMap().value("quantity").toInt());
    return out;
}
QStringList heldLines(const CartService& cart)
{
    QStringList out;
    for (const auto& item : cart.items())
        out << item.key + QStringLiteral("x%1").arg(item.quantity);
    return out;
}

// A sign-in as the app makes it: the old identity goes, then the tokens of
// `user` (their "sub" claim) are stored.
void signInAs(const QString& user)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject claims{{"sub", user}};
    SessionManager::clearIdentityForSignIn();
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600, claims));
    SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, claims));
}

// "" signs out; any other text signs that user in.
void becomeUser(const QString& user)
{
    if (user.isEmpty())
        SessionManager::clearSession();
    else
        signInAs(user);
}

const Json kBody = Json::parse(R"({"checkout_currency":"NGN","cart_items":[]})");
const Json kAnswer = Json::parse(R"({"status":"success","data":{"order_id":"ord-1","payment_link":"https://pay/1"}})");
} // namespace

class TestCart : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& name = QStringLiteral("cart.json")) const { return m_dir.filePath(name); }

private slots:
    // Messages are shown, not only logged.
    void initTestCase()
    {
        Snackbar::instance()->setViewAttached(true);
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());
    }
    void cleanup() { SessionManager::clearSession(); }

    void lineKeys_data()
    {
        QTest::addColumn<QList<QVariantMap>>("added");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("same listing twice") << QList<QVariantMap>{listing("L1", "B1"), listing("L1", "B1")}
                                            << QStringList{"L1//x2"};
        QTest::newRow("two packages of one listing")
            << QList<QVariantMap>{listing("L1", "B1", "Basic"), listing("L1", "B1", "Premium"), listing("L1", "B1", "Basic")}
            << QStringList{"L1/Basic/x2", "L1/Premium/x1"};
        QTest::newRow("a quote apart from the listing")
            << QList<QVariantMap>{listing("L1", "B1"), listing("L1", "B1", {}, "Q1"), listing("L1", "B1", {}, "Q2"),
                                  listing("L1", "B1", {}, "Q1")}
            << QStringList{"L1//x1", "L1//Q1x2", "L1//Q2x1"};
        QVariantMap numericId = listing("7", "B1");
        numericId["id"] = 7;
        QTest::newRow("a numeric id equals its text") << QList<QVariantMap>{numericId, listing("7", "B1")}
                                                      << QStringList{"7//x2"};
        QVariantMap nullPackage = listing("L1", "B1");
        nullPackage["selected_package_name"] = QVariant::fromValue(nullptr);
        QTest::newRow("a null package is no package") << QList<QVariantMap>{listing("L1", "B1"), nullPackage}
                                                      << QStringList{"L1//x2"};
    }
    void lineKeys()
    {
        QFETCH(QList<QVariantMap>, added);
        QFETCH(QStringList, lines);
        CartService cart(QString{});
        for (const QVariantMap& m : added)
            QVERIFY(cart.addToCart(m));
        QCOMPARE(describe(cart), lines);
        int units = 0;
        for (const auto& item : cart.items())
            units += item.quantity;
        QCOMPARE(cart.count(), units);
        // Every addition said so.
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Added to Cart"));
        QCOMPARE(Snackbar::instance()->message(), added.last().value("name").toString() + " added to cart.");
    }

    // A record that could never be ordered is refused, with a message.
    void recordsWithoutIdsAreRefused_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QVariantMap noBusiness = listing("L1", "B1");
        noBusiness.remove("business_id");
        QTest::newRow("no business id, only a name") << noBusiness;
        QVariantMap nullBusiness = listing("L1", "B1");
        nullBusiness["business_id"] = QVariant::fromValue(nullptr);
        QTest::newRow("null business id") << nullBusiness;
        QVariantMap noId = listing("L1", "B1");
        noId.remove("id");
        QTest::newRow("no listing id") << noId;
        QTest::newRow("empty business id") << listing("L1", "");
    }
    void recordsWithoutIdsAreRefused()
    {
        QFETCH(QVariantMap, record);
        QFile::remove(path());
        CartService cart(path());
        QSignalSpy changed(&cart, &CartService::changed);
        QVERIFY(!cart.addToCart(record));
        QCOMPARE(cart.lineCount(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        QCOMPARE(Snackbar::instance()->message(), CartService::refusedText());
        QVERIFY(!QFile::exists(path()));
    }

    // The steppers and removal act on one line, never on its listing's
    // other packages or quotes.
    void steppersActOnOneLine()
    {
        CartService cart(QString{});
        cart.addToCart(listing("L1", "B1", "Basic"));
        cart.addToCart(listing("L1", "B1", "Premium"));
        cart.addToCart(listing("L1", "B1", {}, "Q1"));
        const QString basic = cart.items().at(0).key;
        const QString premium = cart.items().at(1).key;
        // What the page shows follows every step.
        const auto shownAsHeld = [&] {
            QCOMPARE(shownItems(cart), heldLines(cart));
            QCOMPARE(shownGroupLines(cart), heldLines(cart));
        };
        shownAsHeld();
        cart.incrementQuantity(basic);
        QCOMPARE(describe(cart), (QStringList{"L1/Basic/x2", "L1/Premium/x1", "L1//Q1x1"}));
        shownAsHeld();
        cart.decrementQuantity(basic);
        shownAsHeld();
        cart.decrementQuantity(premium);   // at 1: the line goes, the others stay
        QCOMPARE(describe(cart), (QStringList{"L1/Basic/x1", "L1//Q1x1"}));
        shownAsHeld();
        cart.removeFromCart(basic);
        QCOMPARE(describe(cart), (QStringList{"L1//Q1x1"}));
        shownAsHeld();
        cart.incrementQuantity("no such line");
        cart.decrementQuantity("no such line");
        QCOMPARE(describe(cart), (QStringList{"L1//Q1x1"}));
        shownAsHeld();
        cart.addToCart(listing("L2", "B2"));
        shownAsHeld();
        QCOMPARE(cart.groupEntries()->count(), 2);
        cart.clearCart();
        QVERIFY(cart.isEmpty());
        QCOMPARE(cart.count(), 0);
        QVERIFY(cart.itemsVariant().isEmpty());
        QCOMPARE(cart.groupEntries()->count(), 0);
    }

    // Groups come in the order each business first occurs; lines keep
    // their cart order; the group is named after its first line.
    void groupsByBusiness()
    {
        CartService cart(QString{});
        cart.addToCart(listing("A1", "B2"));
        cart.addToCart(listing("C1", "B1"));
        cart.addToCart(listing("A2", "B2"));
        QVariantMap otherName = listing("A3", "B2");
        otherName["business_name"] = "Renamed";
        cart.addToCart(otherName);
        const auto groups = cart.itemsByBusiness();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first, QStringLiteral("B2"));
        QStringList ids;
        for (const auto& item : groups.at(0).second)
            ids << item.listingId();
        QCOMPARE(ids, (QStringList{"A1", "A2", "A3"}));
        QCOMPARE(groups.at(1).first, QStringLiteral("B1"));
        const QVariantList shown = cart.groupEntries()->entries();
        QCOMPARE(shown.at(0).toMap().value("businessName").toString(), QStringLiteral("Shop B2"));
        QCOMPARE(shown.at(0).toMap().value("items").toList().size(), 3);
    }

    void lineReaders_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<QString>("picture");
        QTest::newRow("selling price, NGN") << QVariantMap{} << QStringList{} << 1500.0 << QString("₦1,500.00") << QString();
        QTest::newRow("a quoted 0 wins") << QVariantMap{{"quoted_price", 0}} << QStringList{} << 0.0 << QString("₦0.00")
                                         << QString();
        QTest::newRow("price only, no currency: USD")
            << QVariantMap{{"price", 1999.5}} << QStringList{"selling_price", "business_currency"} << 19.995
            << QString("$20.00") << QString();
        QTest::newRow("media list") << QVariantMap{{"media_urls", QVariantList{"http://x/1.png", "http://x/2.png"}}}
                                    << QStringList{} << 1500.0 << QString("₦1,500.00") << QString("http://x/1.png");
        QTest::newRow("media as a JSON text") << QVariantMap{{"media_urls", "[\"http://x/j.png\"]"}} << QStringList{}
                                              << 1500.0 << QString("₦1,500.00") << QString("http://x/j.png");
        QTest::newRow("undecodable media text") << QVariantMap{{"media_urls", "[not json"}} << QStringList{} << 1500.0
                                                << QString("₦1,500.00") << QString();
        QTest::newRow("image first") << QVariantMap{{"image_url", "http://x/i.png"}, {"media_urls", QVariantList{"http://x/m.png"}}}
                                     << QStringList{} << 1500.0 << QString("₦1,500.00") << QString("http://x/i.png");
    }
    void lineReaders()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(QStringList, removed);
        QFETCH(double, unitPrice);
        QFETCH(QString, priceText);
        QFETCH(QString, picture);
        QVariantMap record = listing("L1", "B1");
        for (const QString& key : removed)
            record.remove(key);
        record.insert(extra);
        CartService cart(QString{});
        QVERIFY(cart.addToCart(record));
        const MarketplaceCartItem& item = cart.items().first();
        QCOMPARE(item.unitPrice(), unitPrice);
        QCOMPARE(item.pictureUrl(), picture);
        QCOMPARE(item.toVariant("USD").value("priceText").toString(), priceText);
    }

    // The lines, their order, packages, quotes and quantities come back in
    // a new instance on the same file; an emptied cart stays empty.
    void keptAcrossARestart()
    {
        QFile::remove(path());
        {
            CartService cart(path());
            cart.addToCart(listing("L1", "B1", "Basic"));
            cart.addToCart(listing("L1", "B1", "Premium"));
            cart.addToCart(listing("L1", "B1", "Basic"));
            cart.addToCart(listing("L9", "B2", {}, "Q4"));
            QVariantMap priced = listing("L5", "B2");
            priced["selling_price"] = 1999.5;
            cart.addToCart(priced);
        }
        QVERIFY(QFile::exists(path()));
        {
            CartService cart(path());
            QCOMPARE(describe(cart), (QStringList{"L1/Basic/x2", "L1/Premium/x1", "L9//Q4x1", "L5//x1"}));
            QCOMPARE(cart.items().at(3).rawPriceCents(), 1999.5);
            QCOMPARE(cart.items().at(2).businessName, QStringLiteral("Shop B2"));
            // The keys still find the lines.
            cart.decrementQuantity(cart.items().at(0).key);
            cart.removeFromCart(cart.items().at(3).key);
        }
        {
            CartService cart(path());
            QCOMPARE(describe(cart), (QStringList{"L1/Basic/x1", "L1/Premium/x1", "L9//Q4x1"}));
            cart.clearCart();
        }
        CartService cart(path());
        QVERIFY(cart.isEmpty());
    }

    // A damaged or foreign file gives an empty cart, and the next change
    // writes a good one.
    void damagedFileStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"lines\":[");
        QTest::newRow("another version") << QByteArray("{\"version\":99,\"lines\":[]}");
        QTest::newRow("a list") << QByteArray("[1,2,3]");
        QTest::newRow("a line without an id")
            << QByteArray("{\"version\":1,\"lines\":[{\"listing\":{\"name\":\"x\"},\"business_id\":\"B1\",\"quantity\":2}]}");
    }
    void damagedFileStartsEmpty()
    {
        QFETCH(QByteArray, content);
        QFile file(path("damaged.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        CartService cart(path("damaged.json"));
        QVERIFY(cart.isEmpty());
        cart.addToCart(listing("L1", "B1"));
        CartService again(path("damaged.json"));
        QCOMPARE(describe(again), QStringList{"L1//x1"});
    }

    // The file's numbers go through the reader of numbers from outside: a
    // line whose price is no amount (NaN as text, negative, beyond the money
    // limit, a text of no number) or whose quantity is not a whole number of
    // 0 or more is dropped with a log line; the lines around it stay, and
    // prices at the edges of the range are kept.
    void fileNumbersAreChecked_data()
    {
        QTest::addColumn<QByteArray>("member");   // JSON members of the middle line's listing or line
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("priceText");   // of the middle line, when kept
        QTest::newRow("price NaN as text") << QByteArray("\"listing\":{\"price\":\"NaN\"") << false << QString();
        QTest::newRow("price Infinity as text") << QByteArray("\"listing\":{\"price\":\"inf\"") << false << QString();
        QTest::newRow("selling price -5") << QByteArray("\"listing\":{\"selling_price\":-5") << false << QString();
        QTest::newRow("selling price 1e30") << QByteArray("\"listing\":{\"selling_price\":1e30") << false << QString();
        QTest::newRow("quoted price a word") << QByteArray("\"listing\":{\"quoted_price\":\"cheap\",\"selling_price\":100")
                                             << false << QString();
        QTest::newRow("price a list") << QByteArray("\"listing\":{\"price\":[1]") << false << QString();
        QTest::newRow("no price at all") << QByteArray("\"listing\":{\"name\":\"Rice\"") << false << QString();
        QTest::newRow("price null") << QByteArray("\"listing\":{\"price\":null") << false << QString();
        QTest::newRow("fractional quantity") << QByteArray("\"quantity\":2.5,\"listing\":{\"price\":100") << false << QString();
        QTest::newRow("negative quantity") << QByteArray("\"quantity\":-2,\"listing\":{\"price\":100") << false << QString();
        QTest::newRow("price as text") << QByteArray("\"listing\":{\"price\":\"250\"") << true << QString("₦2.50");
        QTest::newRow("price 0") << QByteArray("\"listing\":{\"selling_price\":0") << true << QString("₦0.00");
        QTest::newRow("price at the money limit") << QByteArray("\"listing\":{\"selling_price\":900000000000000") << true
                                                  << QString("₦9,000,000,000,000.00");
    }
    void fileNumbersAreChecked()
    {
        QFETCH(QByteArray, member);
        QFETCH(bool, kept);
        QFETCH(QString, priceText);
        auto line = [](const char* id, const QByteArray& members) {
            QByteArray listingMembers = "\"listing\":{\"price\":100";
            QByteArray rest;
            const qsizetype at = members.indexOf("\"listing\":{");
            if (at >= 0) {
                listingMembers = members.mid(at);
                rest = members.left(at);
            }
            return "{" + rest + listingMembers + ",\"id\":\"" + id
                + "\",\"business_currency\":\"NGN\"},\"business_id\":\"B1\",\"business_name\":\"Shop\"}";
        };
        QFile file(path("numbers.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"version\":1,\"lines\":[" + line("L1", {}) + "," + line("LX", member) + "," + line("L2", {}) + "]}");
        file.close();
        QStringList log;
        const int sink = addLogSink([&](const QString& l) { log << l; });
        CartService cart(path("numbers.json"));
        removeLogSink(sink);
        const QStringList dropped = log.filter(QStringLiteral("was dropped (listing LX)"));
        if (!kept) {
            QCOMPARE(describe(cart), (QStringList{"L1//x1", "L2//x1"}));
            QCOMPARE(dropped.size(), 1);
            for (const QString& l : log)
                QVERIFY2(!l.contains(QStringLiteral("NaN")) && !l.contains(QStringLiteral("cheap")), qPrintable(l));
            return;
        }
        QCOMPARE(describe(cart), (QStringList{"L1//x1", "LX//x1", "L2//x1"}));
        QCOMPARE(dropped.size(), 0);
        QCOMPARE(cart.items().at(1).toVariant("USD").value("priceText").toString(), priceText);
    }

    // A record whose price is no amount is not added: it could never be
    // priced.
    void recordWithoutAnAmountIsRefused_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::newRow("NaN as text") << QVariant(QStringLiteral("NaN"));
        QTest::newRow("negative") << QVariant(-5.0);
        QTest::newRow("beyond the money limit") << QVariant(1e30);
        QTest::newRow("not finite") << QVariant(std::numeric_limits<double>::infinity());
        // No price at all is no amount either: never a line at 0.00.
        QTest::newRow("no price at all") << QVariant();
    }
    void recordWithoutAnAmountIsRefused()
    {
        QFETCH(QVariant, price);
        CartService cart(QString{});
        QVariantMap record = listing("L1", "B1");
        if (price.isValid())
            record["selling_price"] = price;
        else
            record.remove("selling_price");
        QVERIFY(!cart.addToCart(record));
        QVERIFY(cart.isEmpty());
        QVERIFY(cart.addToCart(listing("L2", "B1")));
    }

    // One cart for the program: the first user registers it permanently,
    // later users get the same one, and no route's end removes it.
    void onePermanentCart()
    {
        ServiceRegistry::instance().reset();
        CartService* first = CartService::instance();
        QCOMPARE(CartService::instance(), first);
        QCOMPARE(ServiceRegistry::instance().permanentRegistrations(), QStringList{"CartService"});
        QVERIFY(!ServiceRegistry::instance().remove<CartService>());
        QCOMPARE(ServiceRegistry::instance().find<CartService>(), first);
        QCOMPARE(first->filePath(), CartService::defaultFilePath());
        ServiceRegistry::instance().reset();
    }
    // The cart follows the session: a visitor's lines become the user's
    // at sign-in; a sign-out empties the cart and drops its unpaid order;
    // a visitor's refused request (which clears a session that does not
    // exist) empties nothing.
    void followsTheSession_data()
    {
        QTest::addColumn<QString>("filledBy");   // "" a visitor
        QTest::addColumn<QStringList>("then");   // users in turn; "" signs out
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("owner");
        QTest::newRow("visitor signs in") << "" << QStringList{"user-a"} << 1 << false << "user-a";
        QTest::newRow("visitor, session cleared") << "" << QStringList{""} << 1 << false << "";
        QTest::newRow("user signs out") << "user-a" << QStringList{""} << 0 << false << "";
        QTest::newRow("user signs out, another signs in") << "user-a" << QStringList{"", "user-b"} << 0 << false << "user-b";
        QTest::newRow("user signs out and in again") << "user-a" << QStringList{"", "user-a"} << 0 << false << "user-a";
        QTest::newRow("another user signs in without a sign-out") << "user-a" << QStringList{"user-b"} << 0 << false << "user-b";
        QTest::newRow("the same user signs in again") << "user-a" << QStringList{"user-a"} << 1 << true << "user-a";
    }
    void followsTheSession()
    {
        QFETCH(QString, filledBy);
        QFETCH(QStringList, then);
        QFETCH(int, lines);
        QFETCH(bool, pending);
        QFETCH(QString, owner);
        QFile::remove(path());
        becomeUser(filledBy);
        CartService cart(path());
        cart.addToCart(listing("L1", "B1"));
        if (!filledBy.isEmpty())
            cart.setPendingOrder(kBody, kAnswer);
        QCOMPARE(cart.owner(), filledBy);
        QCOMPARE(cart.itemsVariant().size(), 1);
        QCOMPARE(cart.groupEntries()->count(), 1);
        for (const QString& user : then)
            becomeUser(user);
        QCOMPARE(cart.lineCount(), lines);
        // The lines shown (read before the session changed) follow it.
        QCOMPARE(cart.itemsVariant().size(), lines);
        QCOMPARE(cart.groupEntries()->count(), lines);
        QCOMPARE(cart.pendingOrder().has_value(), pending);
        QCOMPARE(cart.owner(), owner);
        QCOMPARE(cart.pendingOrderOfCurrentUser().has_value(), pending);
        // The file says the same.
        CartService reread(path());
        QCOMPARE(reread.lineCount(), lines);
        QCOMPARE(reread.pendingOrder().has_value(), pending);
    }

    // The same rules when the program starts: the saved cart is compared
    // with who is signed in now (a session may have ended, or another user
    // signed in, while the cart was not running).
    void savedCartMeetsTheSessionAtStart_data()
    {
        QTest::addColumn<QString>("now");   // "" signed out
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("pending");
        QTest::newRow("the same user") << "user-a" << 1 << true;
        QTest::newRow("another user") << "user-b" << 0 << false;
        QTest::newRow("signed out") << "" << 0 << false;
    }
    void savedCartMeetsTheSessionAtStart()
    {
        QFETCH(QString, now);
        QFETCH(int, lines);
        QFETCH(bool, pending);
        QFile::remove(path());
        signInAs("user-a");
        {
            CartService cart(path());
            cart.addToCart(listing("L1", "B1"));
            cart.setPendingOrder(kBody, kAnswer);
        }
        // Changed while no cart was running (tokens lost, another sign-in).
        becomeUser(now);
        CartService cart(path());
        QCOMPARE(cart.lineCount(), lines);
        QCOMPARE(cart.pendingOrder().has_value(), pending);
        if (pending)
            QCOMPARE(cart.pendingOrder()->answer, kAnswer);
    }

    // An order saved before orders named their placer (and a cart without
    // an owner) is the current session's cart, but the order is resumed by
    // nobody.
    void orderWithoutPlacerIsNotResumed()
    {
        QFile file(path("old.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"version":1,"lines":[{"listing":{"id":"L1","name":"x","selling_price":100},"business_id":"B1","quantity":2}],)"
                   R"("pending_order":{"body":{},"answer":{"status":"success"}}})");
        file.close();
        signInAs("user-a");
        CartService cart(path("old.json"));
        QCOMPARE(describe(cart), QStringList{"L1//x2"});
        QCOMPARE(cart.owner(), QStringLiteral("user-a"));
        QVERIFY(!cart.pendingOrderOfCurrentUser());
        QVERIFY(!cart.pendingOrder());
    }
};

VENDROVA_TEST_MAIN(TestCart)
#include "tst_cart.moc"
