// Names from outside (a currency, a category, a printer, a button's label)
// are drawn as plain text by the shared components, in the real pages and
// dialogs that show them: the drop-down lists of the checkout's currency,
// of a subcategory's parent and of the receipt printer, opened as a user
// opens them. Markup such as "<b>" stays visible as typed, and an "<img>"
// fetches nothing and does not bring the program down.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

#include "await_task.h"
#include "activities/marketplace/purchase_pages.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "controllers/marketplace/marketplace_checkout_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "fake_backend.h"
#include "jwt.h"
#include "my_app.h"
#include "services/cart_service.h"
#include "services/platform/platform_channels.h"
#include "page_harness.h"
#include "shop_backend.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kWait = 10000;
const QString kImage = u"<img src=\"x.png\">"_s;

// Every text item below `root` (the item itself included).
void textsBelow(QQuickItem* root, QList<QQuickItem*>& out)
{
    if (!root)
        return;
    if (root->inherits("QQuickText"))
        out << root;
    for (QQuickItem* child : root->childItems())
        textsBelow(child, out);
}

// Empty when every text item below `root` that holds `marked` shows it as
// plain text (and at least one does); else what is wrong.
QString plainTextProblem(QQuickItem* root, const QString& marked)
{
    QList<QQuickItem*> texts;
    textsBelow(root, texts);
    int shown = 0;
    for (QQuickItem* t : texts) {
        const QString text = t->property("text").toString();
        if (!text.contains(u'<'))
            continue;
        if (t->property("textFormat").toInt() != 0)   // Text.PlainText
            return u"\"%1\" is read as markup (format %2)"_s.arg(text).arg(t->property("textFormat").toInt());
        if (text.contains(marked) && t->isVisible())
            ++shown;
    }
    return shown > 0 ? QString() : u"\"%1\" is not shown"_s.arg(marked);
}

// Opens the list of the combo box `box` as a click does and returns it.
QQuickItem* openList(QQuickWindow* window, QQuickItem* box)
{
    if (!box)
        return nullptr;
    if (!QTest::qWaitFor([&] { return box->isVisible() && box->width() > 0; }, kWait))
        return nullptr;
    const QPointF centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    auto* popup = box->property("popup").value<QObject*>();
    if (!popup || !QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, kWait))
        return nullptr;
    return popup->property("contentItem").value<QQuickItem*>();
}
} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    ShopBackend m_shop;
    std::unique_ptr<PageHarness> m_shell;

    QQuickItem* create(const QByteArray& qml) { return m_shell->create(qml, QUrl(u"qrc:/tests/PlainText.qml"_s)); }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        m_shop.addListing({"L1", "Deep cleaning", "B1", "SparkleCo", 500000, {}});
        m_shop.install(m_backend);
        PageHarness::standInRoutes({u"/base"_s});
        m_shell = PageHarness::open({1200, 800}, u"/base"_s);
        QVERIFY(m_shell);
    }
    void cleanupTestCase() { m_shell.reset(); }

    // The checkout's currency picker lists the backend's currencies as they
    // came.
    void checkoutCurrencies_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::newRow("bold") << u"<b>USD</b>"_s;
        QTest::newRow("image") << kImage + u"USD"_s;
    }
    void checkoutCurrencies()
    {
        QFETCH(QString, currency);
        // A shell of its own for each currency.
        m_shell.reset();
        ServiceRegistry::instance().remove<MarketplaceCheckoutController>();
        m_shell = PageHarness::open({1200, 800}, u"/base"_s);
        QVERIFY(m_shell);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
        m_shop.setCurrencies({u"NGN"_s, currency});
        SessionManager::setUserCurrency(currency);
        CartService::instance()->clearCart();
        CartService::instance()->addToCart(m_shop.listingRecord(u"L1"_s).toVariantMap());
        Navigator::instance()->pushPage(MarketplaceCheckoutActivity::page());
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->findItem(u"currencyPicker"_s), kWait);
        auto* picker = m_shell->findItem(u"currencyPicker"_s);
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->property("currentIndex").toInt() == 1, kWait);
        QVERIFY(m_shell->waitIdle());
        QCOMPARE(plainTextProblem(picker, currency), QString());
        QQuickItem* list = openList(m_shell->window(), picker);
        QVERIFY(list);
        QCOMPARE(plainTextProblem(list, currency), QString());
        QTest::keyClick(m_shell->window(), Qt::Key_Escape);
        QTRY_VERIFY(!picker->property("popup").value<QObject*>()->property("visible").toBool());
    }

    // A subcategory's parent list shows the category names as they are.
    void subcategoryParents()
    {
        const QString name = kImage + u"<b>Food</b>"_s;
        std::unique_ptr<QQuickItem> host(create(
            "import QtQuick\nimport Vendrova 1.0\nimport \"qrc:/activities/business/catalogue\"\n"
            "Item {\n"
            "  anchors.fill: parent\n"
            "  SubcategoryDialog {\n"
            "    id: dialog\n"
            "    inventory: QtObject {\n"
            "      property EntryListModel categories: EntryListModel {\n"
            "        entries: [{ id: \"c1\", name: \"<img src=\\\"x.png\\\"><b>Food</b>\" }, { id: \"c2\", name: \"Drinks\" }]\n"
            "      }\n"
            "      signal writeFinished(string requestId, bool ok)\n"
            "    }\n"
            "  }\n"
            "}\n"));
        QVERIFY(host);
        auto* dialog = host->findChild<QObject*>(u"addSubcategoryDialog"_s);
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), kWait);
        QQuickItem* box = m_shell->findItem(u"parentCategory"_s);
        QVERIFY(box);
        QTRY_COMPARE_WITH_TIMEOUT(box->property("currentIndex").toInt(), 0, kWait);
        QCOMPARE(plainTextProblem(box, name), QString());
        QQuickItem* list = openList(m_shell->window(), box);
        QVERIFY(list);
        QCOMPARE(plainTextProblem(list, name), QString());
        QTest::keyClick(m_shell->window(), Qt::Key_Escape);
    }

    // The receipt printers as the printing service names them.
    void printerNames()
    {
        const QString name = kImage + u"Thermal"_s;
        PlatformChannels::messenger()->setHandler(
            u"printing"_s, [name](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
                result->success(QVariantList{QVariantMap{{u"url"_s, u"T"_s}, {u"name"_s, name}},
                                             QVariantMap{{u"url"_s, u"O"_s}, {u"name"_s, u"Office"_s}}});
            });
        auto controller = std::make_unique<BusinessSettingsController>();
        awaitTask(controller->_loadPrinters());
        std::unique_ptr<QQuickItem> tab(create("import QtQuick\nimport \"qrc:/activities/business/settings\"\n"
                                               "PrintSettingsTab { width: 500; height: 700 }\n"));
        QVERIFY(tab);
        tab->setProperty("controller", QVariant::fromValue<QObject*>(controller.get()));
        auto* box = tab->findChild<QQuickItem*>(u"defaultPrinterBox"_s);
        QVERIFY(box);
        QQuickItem* list = openList(m_shell->window(), box);
        QVERIFY(list);
        QTRY_COMPARE(plainTextProblem(list, name), QString());
        QTest::keyClick(m_shell->window(), Qt::Key_Escape);
    }

    // The project's buttons draw their label as plain text, with or
    // without an icon, in every kind the pages use.
    void buttonLabels_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("button") << QByteArray("AppButton");
        QTest::newRow("list row") << QByteArray("AppItemDelegate");
        QTest::newRow("menu entry") << QByteArray("AppMenuItem");
        QTest::newRow("tab") << QByteArray("AppTabButton");
        QTest::newRow("round button") << QByteArray("AppRoundButton");
    }
    void buttonLabels()
    {
        QFETCH(QByteArray, type);
        const QString name = kImage + u"<b>Pay</b>"_s;
        std::unique_ptr<QQuickItem> host(create("import QtQuick\nimport \"qrc:/components\"\nColumn {\n  " + type
                                                + " { objectName: \"probe\"; text: \"<img src=\\\"x.png\\\"><b>Pay</b>\";"
                                                  " icon.source: \"qrc:/components/icons/add.svg\" }\n}\n"));
        QVERIFY(host);
        auto* button = host->findChild<QQuickItem*>(u"probe"_s);
        QVERIFY(button);
        QTRY_COMPARE(plainTextProblem(button, name), QString());
        QVERIFY(button->implicitWidth() > 0);
    }
};

VENDROVA_TEST_MAIN(TestPlainText)
#include "tst_plain_text.moc"
