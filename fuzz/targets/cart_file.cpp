// The cart's file as it is found at start (services/cart_service): written
// by an older or newer program, cut short by a crash, or edited by hand.
//
// Input: the file's bytes.
//
// What must hold: any file reads without a crash; every line read has a
// listing id and a business id, a quantity from 1 to a million, and a key
// of its own; the counts agree with the lines; the pages' maps can be made;
// and the cart written back and read again is the same cart.

#include "fuzz_check.h"

#include "api/api_types.h"
#include "services/cart_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <cstdint>
#include <memory>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

QString cartPath(const char* which)
{
    return QDir::temp().filePath(QStringLiteral("vendrova-fuzz-cart-%1-%2.json")
                                     .arg(QString::number(qint64(getpid())), QLatin1String(which)));
}

void checkCart(const CartService& cart)
{
    QSet<QString> keys;
    int units = 0;
    for (const MarketplaceCartItem& item : cart.items()) {
        FUZZ_CHECK(!item.listingId().isEmpty());
        FUZZ_CHECK(!item.businessId.isEmpty());
        FUZZ_CHECK(item.quantity >= 1 && item.quantity <= 1000000);
        FUZZ_CHECK(item.key == MarketplaceCartItem::keyOf(item.listing));
        FUZZ_CHECK(!keys.contains(item.key));
        keys.insert(item.key);
        units += item.quantity;
        (void)item.toVariant(QStringLiteral("USD"));
    }
    FUZZ_CHECK(cart.count() == units);
    FUZZ_CHECK(cart.lineCount() == cart.items().size());
    FUZZ_CHECK(cart.isEmpty() == cart.items().isEmpty());
    int grouped = 0;
    for (const auto& group : cart.itemsByBusiness()) {
        for (const MarketplaceCartItem& item : group.second) {
            FUZZ_CHECK(item.businessId == group.first);
            ++grouped;
        }
    }
    FUZZ_CHECK(grouped == cart.lineCount());
    FUZZ_CHECK(cart.itemsVariant().size() == cart.lineCount());
    FUZZ_CHECK(cart.groupsWithCurrency(QStringLiteral("USD")).size() == qsizetype(cart.itemsByBusiness().size()));
}

bool sameLines(const CartService& a, const CartService& b)
{
    if (a.items().size() != b.items().size())
        return false;
    for (qsizetype i = 0; i < a.items().size(); ++i) {
        const MarketplaceCartItem& x = a.items()[i];
        const MarketplaceCartItem& y = b.items()[i];
        if (x.key != y.key || x.businessId != y.businessId || x.businessName != y.businessName
            || x.quantity != y.quantity || fromVariant(x.listing) != fromVariant(y.listing))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The cart's error lines would only slow the run.
    qInstallMessageHandler(silent);
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString found = cartPath("found");
    const QString written = cartPath("written");
    {
        QFile file(found);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    QFile::remove(written);

    const auto cart = std::make_unique<CartService>(found);
    checkCart(*cart);
    if (cart->isEmpty()) {
        QFile::remove(found);
        return 0;
    }

    // Written back (one more of the first line and one fewer: the same
    // cart, saved) and read again.
    FUZZ_CHECK(QFile::copy(found, written));
    {
        const auto copy = std::make_unique<CartService>(written);
        FUZZ_CHECK(sameLines(*cart, *copy));
        const QString key = copy->items().first().key;
        copy->incrementQuantity(key);
        copy->decrementQuantity(key);
        FUZZ_CHECK(sameLines(*cart, *copy));
    }
    const auto again = std::make_unique<CartService>(written);
    checkCart(*again);
    FUZZ_CHECK(sameLines(*cart, *again));
    FUZZ_CHECK(again->owner() == cart->owner());
    FUZZ_CHECK(again->pendingOrder().has_value() == cart->pendingOrder().has_value());
    if (cart->pendingOrder()) {
        FUZZ_CHECK(again->pendingOrder()->body == cart->pendingOrder()->body);
        FUZZ_CHECK(again->pendingOrder()->answer == cart->pendingOrder()->answer);
        FUZZ_CHECK(again->pendingOrder()->owner == cart->pendingOrder()->owner);
    }
    QFile::remove(found);
    QFile::remove(written);
    return 0;
}
