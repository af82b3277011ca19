/*
 * Table-driven tests for small helpers: price formatting, the verification-link filter, the email
 * check, width breakpoints, the JSON depth guard and text mending, and referral-link decoding.
 * Each *_data slot adds rows that QtTest passes one at a time to the slot of the same name through
 * QFETCH. qmlFormatsTheSame reuses formatPrice_data, so the C++ formatter and the QML
 * CurrencyFormat singleton answer to one table. The QML ResponsiveLayout element is checked
 * against the C++ breakpoints.
 */
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include "core/currency_formatter.h"
#include "helpers/json_depth.h"
#include "helpers/referral_link.h"
#include "helpers/responsive_layout.h"
#include "helpers/validators.h"
#include "helpers/verification_link.h"
#include "my_app.h"
#include "test_env.h"

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    // Currency codes are trimmed and matched in any case. A text that is not a code is put in
    // front as given, once trimmed, and decimals follow the currency. For example, JPY has none,
    // so 1234.5 becomes "¥1,235", and GBP 9.999 rounds to 10.00, carrying into the whole part.
    void formatPrice_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no currency") << QString() << 1234.5 << "1,234.50";
        QTest::newRow("blank currency") << "   " << 1234.5 << "1,234.50";
        QTest::newRow("USD") << "USD" << 1234.5 << "$1,234.50";
        QTest::newRow("usd lower case") << "usd" << 1234.5 << "$1,234.50";
        QTest::newRow("code with blanks") << "  NGN " << 1234.5 << "₦1,234.50";
        QTest::newRow("EUR") << "EUR" << 0.5 << "€0.50";
        QTest::newRow("GBP rounds") << "GBP" << 9.999 << "£10.00";
        QTest::newRow("JPY no decimals") << "JPY" << 1234.5 << "¥1,235";
        // 0.125 is exact in binary, so this row tests the halfway rule itself, not floating-point
        // error: it must round up to 0.13.
        QTest::newRow("half rounds up") << QString() << 0.125 << "0.13";
        // The minus sign goes before the symbol.
        QTest::newRow("negative") << "USD" << -5.5 << "-$5.50";
        QTest::newRow("millions") << QString() << 1234567.891 << "1,234,567.89";
        QTest::newRow("symbol no space") << "₦" << 1234.5 << "₦1,234.50";
        QTest::newRow("symbol trimmed") << " US$ " << 5.0 << "US$5.00";
        QTest::newRow("four letters is text") << "NGNX" << 1.0 << "NGNX1.00";
        QTest::newRow("zero") << QString() << 0.0 << "0.00";
        // Grouped, symbol against the number, whatever the process locale.
        QTest::newRow("GHS thousands") << "GHS" << 1500.5 << "GH₵1,500.50";
        QTest::newRow("NGN thousands") << "NGN" << 4890.6 << "₦4,890.60";
        QTest::newRow("no currency, thousands") << QString() << 4890.6 << "4,890.60";
    }
    void formatPrice()
    {
        QFETCH(QString, currency);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(CurrencyFormatter::formatPrice(currency, amount), expected);
    }

    // QML pages format through the same formatter (the "CurrencyFormat"
    // singleton the shell registers), never through the JavaScript or Qt
    // locale.
    void qmlFormatsTheSame_data() { formatPrice_data(); }
    // registerQmlTypes runs before the component is built so the Vendrova import resolves. The
    // row's values go in as initial properties, so the binding is first read with them already
    // set.
    void qmlFormatsTheSame()
    {
        QFETCH(QString, currency);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        MyApp::registerQmlTypes();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Vendrova 1.0
            QtObject {
                property string currency
                property real amount
                readonly property string text: CurrencyFormat.format(currency, amount)
            })", QUrl("qrc:/components/format_test.qml"));
        std::unique_ptr<QObject> root(component.createWithInitialProperties({{"currency", currency}, {"amount", amount}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        QCOMPARE(root->property("text").toString(), expected);
    }

    // Identity verification opens only the provider's secure page.
    void verificationLinkOpensOnlyHttps_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://verify.example.com/s/1?t=2" << true;
        QTest::newRow("http") << "http://verify.example.com/s/1" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "vendrova://pay" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("text") << "open the page" << false;
        QTest::newRow("empty") << "" << false;
    }
    void verificationLinkOpensOnlyHttps()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QCOMPARE(verificationLink(link).isValid(), opens);
    }

    // The rows pin the validator's present answers both ways, among them text after the address
    // (accepted) and a hyphenated domain (refused).
    void email_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << "ada.obi@example.com" << true;
        QTest::newRow("marks in local part") << "a+b!#$%&'*/=?^_`{|}~-,@x1.io" << true;
        QTest::newRow("followed by more text") << "ada@example.com and more" << true;
        QTest::newRow("subdomain passes by prefix") << "a@mail.example.com" << true;
        QTest::newRow("no at-sign") << "ada.example.com" << false;
        QTest::newRow("domain without dot") << "ada@localhost" << false;
        QTest::newRow("starts with at-sign") << "@example.com" << false;
        QTest::newRow("digit suffix") << "a@b.123" << false;
        QTest::newRow("hyphen in domain") << "a@my-shop.com" << false;
        QTest::newRow("leading space") << " a@b.co" << false;
        QTest::newRow("non-ASCII local part") << "é@b.co" << false;
        QTest::newRow("empty") << "" << false;
    }
    void email()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isEmailValid(text), valid);
    }

    // Three bands: below 600 is mobile (599.5 too, so the edge is not rounded), 600 to 1023 is
    // neither mobile nor desktop yet shows the desktop page, and from 1024 it is desktop.
    void breakpoints_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("desktopPage");
        QTest::newRow("599") << 599.0 << true << false << false;
        QTest::newRow("599.5") << 599.5 << true << false << false;
        QTest::newRow("600") << 600.0 << false << false << true;
        QTest::newRow("1023") << 1023.0 << false << false << true;
        QTest::newRow("1024") << 1024.0 << false << true << true;
    }
    void breakpoints()
    {
        QFETCH(double, width);
        QFETCH(bool, mobile);
        QFETCH(bool, desktop);
        QFETCH(bool, desktopPage);
        QCOMPARE(ResponsiveLayout::isMobile(width), mobile);
        QCOMPARE(ResponsiveLayout::isDesktop(width), desktop);
        QCOMPARE(ResponsiveLayout::showsDesktopPage(width), desktopPage);
    }

    // The nesting of a JSON text from outside, read before it is decoded:
    // brackets inside texts (escaped quotes and backslashes included) do
    // not count; the limit itself is allowed, one level more is not.
    void jsonDepth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tooDeep");
        QTest::addColumn<bool>("decodes");
        // nest(3) gives "[[[]]]".
        const auto nest = [](int levels) {
            return QByteArray(levels, '[') + QByteArray(levels, ']');
        };
        // kJsonMaxDepth + 1 objects, each {"a": around the next and closed after a 1, so braces
        // count as levels just as brackets do.
        QByteArray objects;
        for (int i = 0; i < kJsonMaxDepth + 1; ++i)
            objects += "{\"a\":";
        objects += "1" + QByteArray(kJsonMaxDepth + 1, '}');
        QTest::newRow("flat") << QByteArray(R"({"a":[1,2],"b":{"c":null}})") << false << true;
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("at the limit") << nest(kJsonMaxDepth) << false << true;
        QTest::newRow("one level more") << nest(kJsonMaxDepth + 1) << true << false;
        QTest::newRow("objects one level more") << objects << true << false;
        QTest::newRow("a hundred thousand levels") << nest(100000) << true << false;
        // Opening brackets that never close are too deep once the opened levels pass the limit;
        // the text still does not decode.
        QTest::newRow("unclosed") << QByteArray(kJsonMaxDepth + 1, '[') << true << false;
        // Two nests of 100 side by side give depth 1 + 100 = 101, not 201, because closing the
        // first brings the count back down.
        QTest::newRow("siblings do not add up") << "[" + nest(100) + "," + nest(100) + "]" << false << true;
        QTest::newRow("brackets in a text") << "[\"" + QByteArray(1000, '[') + "\"]" << false << true;
        // The \" is an escaped quote that keeps the text open, so the thousand braces after it are
        // text and add no depth.
        QTest::newRow("an escaped quote keeps the text open")
            << "[\"\\\"" + QByteArray(1000, '{') + "\"]" << false << true;
        QTest::newRow("an escaped backslash ends before the quote")
            << "[\"\\\\\"," + nest(kJsonMaxDepth) + "]" << true << false;
        // A text that never closes holds every bracket after its quote, so depth stays at 1; it
        // still fails to decode.
        QTest::newRow("an unended text nests no further") << "[\"" + QByteArray(1000, '[') << false << false;
    }
    void jsonDepth()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, tooDeep);
        QFETCH(bool, decodes);
        const std::string_view view(text.constData(), size_t(text.size()));
        QCOMPARE(jsonTooDeep(view), tooDeep);
        // The reader that does not throw gives nothing for a deep text.
        QCOMPARE(!parseJsonOrDiscarded(view).is_discarded(), decodes);
    }

    // Texts that cannot be read are mended to U+FFFD, and nothing else.
    void mendJsonTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("mended");   // empty: nothing to mend
        // (Not a raw string: moc misreads an escaped quote inside one.)
        QTest::newRow("plain") << QByteArray("{\"a\":\"b\\n\\\"c\\\\\",\"d\":[1,\"\xc3\xa9\"]}") << QByteArray();
        QTest::newRow("a pair") << QByteArray(R"(["\ud83d\ude00"])") << QByteArray();
        QTest::newRow("lone high") << QByteArray(R"(["x\ud800y"])") << QByteArray(R"(["x\ufffdy"])");
        QTest::newRow("lone low") << QByteArray(R"(["\udc00"])") << QByteArray(R"(["\ufffd"])");
        QTest::newRow("high, then no low") << QByteArray(R"(["\ud800\u0041"])") << QByteArray(R"(["\ufffd\u0041"])");
        QTest::newRow("high at the end") << QByteArray(R"({"n":"\uD800"})") << QByteArray(R"({"n":"\ufffd"})");
        // The escaped backslash makes "ud800" plain text, not an escape, so nothing is mended.
        QTest::newRow("escaped backslash, then u") << QByteArray(R"(["\\ud800"])") << QByteArray();
        QTest::newRow("byte 0xFF") << QByteArray("[\"a\xff" "b\"]") << QByteArray(R"(["a\ufffdb"])");
        QTest::newRow("overlong") << QByteArray("[\"\xc0\x80\"]") << QByteArray(R"(["\ufffd\ufffd"])");
        QTest::newRow("surrogate in UTF-8") << QByteArray("[\"\xed\xa0\x80\"]") << QByteArray(R"(["\ufffd\ufffd\ufffd"])");
        QTest::newRow("cut sequence") << QByteArray("[\"\xe2\x82\"]") << QByteArray(R"(["\ufffd\ufffd"])");
    }
    void mendJsonTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, mended);
        // The leading :: reaches the free function, which this slot's own name would otherwise
        // hide inside the class.
        const auto result = ::mendJsonTexts(std::string_view(text.constData(), size_t(text.size())));
        // No value means nothing needed mending, which the table marks with an empty expected
        // text.
        QCOMPARE(result.has_value(), !mended.isEmpty());
        if (!result)
            return;
        QCOMPARE(QByteArray::fromStdString(*result), mended);
        QVERIFY(!parseJsonOrDiscarded(*result).is_discarded());
    }

    // A referral link's payload nested beyond the limit is not decoded.
    void referralPayloadTooDeep()
    {
        const auto link = [](const QByteArray& json) {
            return QString::fromLatin1(ReferralLink::kPrefix)
                   + QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        const QByteArray plain = R"({"ref":"r1","biz":"b1","x":)";
        // A shallow extra field still parses, so the failure below comes from depth alone.
        QCOMPARE(ReferralLink::parse(link(plain + "[[1]]}")).outcome, ReferralLink::Outcome::Valid);
        // At 100000 levels the parse reports Undecodable and leaves the referral code empty rather
        // than partly filled.
        const QByteArray deep = plain + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
        const ReferralLink::Parsed parsed = ReferralLink::parse(link(deep));
        QCOMPARE(parsed.outcome, ReferralLink::Outcome::Undecodable);
        QVERIFY(parsed.referral.code.isEmpty());
    }

    // The QML element follows its width, both ways.
    void layoutElementSwitchesPages()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Vendrova.Components
            ResponsiveLayout {
                width: 599; height: 400
                mobile: Component { Item { objectName: "mobilePage" } }
                desktop: Component { Item { objectName: "desktopPage" } }
            })", QUrl("qrc:/components/test.qml"));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto page = [&] {
            auto* item = root->property("page").value<QQuickItem*>();
            return item ? item->objectName() : QString();
        };
        // At 599 the element shows its mobile page, and at 600 it swaps to the desktop page, the
        // same edge as showsDesktopPage. At 320 it swaps back. QTRY_COMPARE waits because the swap
        // may land after the property is set.
        QCOMPARE(page(), QString("mobilePage"));
        root->setProperty("width", 600);
        QTRY_COMPARE(page(), QString("desktopPage"));
        root->setProperty("width", 320);
        QTRY_COMPARE(page(), QString("mobilePage"));
        QVariant result;
        // The element's own isMobile and isDesktop must agree with the C++ predicates at the 600
        // and 1024 edges.
        QMetaObject::invokeMethod(root.get(), "isMobile", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, 600));
        QCOMPARE(result.toBool(), ResponsiveLayout::isMobile(600));
        QMetaObject::invokeMethod(root.get(), "isDesktop", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, 1024));
        QCOMPARE(result.toBool(), ResponsiveLayout::isDesktop(1024));
    }
};

VENDROVA_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
