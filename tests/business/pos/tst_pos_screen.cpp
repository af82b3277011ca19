// The POS page driven as a cashier at the keyboard would: a whole sale
// without the mouse (search, pick, edit a price, submit), the layouts by
// width, and the barcode pick dialog.
#include "controllers/business/pos/desktop_scanner_controller.h"
#include "accessibility_checks.h"
#include "held_answers.h"
#include "page_harness.h"
#include "pos_fixture.h"

#include "core/navigator.h"
#include "core/snackbar.h"
#include "controllers/business/common/business_settings_values.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "my_app.h"
#include "services/printer_settings_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

class TestPosScreen : public QObject {
    Q_OBJECT
    PosFixture f;
    std::unique_ptr<PageHarness> h;
    QList<LocalOrder> printed;

    static void posRoute()
    {
        MyApp::setTestRoutes({{QStringLiteral("/pos"),
                               {QUrl(QStringLiteral("qrc:/activities/business/pos/PosScannerView.qml")), Navigator::Fade, {}}}});
    }
    bool openPage(QSize size = {1200, 800})
    {
        posRoute();
        h = PageHarness::open(size, QStringLiteral("/pos"));
        return h && h->waitIdle();
    }
    PosScannerController* pos() { return ServiceRegistry::instance().find<PosScannerController>(); }
    QQuickItem* item(const QString& name) { return h->findItem(name); }
    QQuickItem* focused() { return h->window()->activeFocusItem(); }
    // A person at the keyboard: keys further apart than a scanner's burst
    // (the scanner listener lets such keys on to the focused field).
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(h->window(), Qt::Key(k), m);
        QTest::qWait(90);
    }
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QTest::keyClick(h->window(), c.toLatin1());
            QTest::qWait(70);
        }
        QTest::qWait(90);
    }
    // A scanner: the code's characters and Enter 8 ms apart by their
    // timestamps, posted to the window (handled whenever the event loop gets
    // to them). `blockAfter` keys in, the window's thread is blocked for
    // 200 ms, and the rest of the burst arrives during the block.
    quint32 m_scanStampMs = 0x7000'0000;   // far from the keys typed by hand
    void postKey(int key, const QString& text, quint32 stampMs)
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            auto* event = new QKeyEvent(type, key, Qt::NoModifier, text);
            event->setTimestamp(stampMs);
            QCoreApplication::postEvent(h->window(), event);
        }
    }
    void scanCode(const QString& code, int blockAfter = -1)
    {
        m_scanStampMs += 10'000;
        QList<std::pair<int, QString>> keys;
        for (const QChar c : code)
            keys.append({c.toUpper().unicode(), QString(c)});
        keys.append({Qt::Key_Return, QStringLiteral("\r")});
        const auto postFrom = [this, keys](qsizetype from, quint32 stampMs) {
            for (qsizetype i = from; i < keys.size(); ++i)
                postKey(keys[i].first, keys[i].second, stampMs + quint32(8 * (i - from)));
        };
        if (blockAfter < 0) {
            postFrom(0, m_scanStampMs);
            return;
        }
        for (qsizetype i = 0; i < blockAfter; ++i)
            postKey(keys[i].first, keys[i].second, m_scanStampMs + quint32(8 * i));
        const quint32 restMs = m_scanStampMs + quint32(8 * blockAfter);
        QMetaObject::invokeMethod(h->window(), [postFrom, blockAfter, restMs] {
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 200) {
            }
            postFrom(blockAfter, restMs);
        }, Qt::QueuedConnection);
    }
    // The item with the focus is `name` or lies inside it.
    bool focusIn(const QString& name)
    {
        for (QQuickItem* i = focused(); i; i = i->parentItem())
            if (i->objectName() == name)
                return true;
        return false;
    }

private slots:
    void init()
    {
        f.setUpPos(false);
        // The business's settings, with its currency.
        f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business/settings"), 200,
                      "{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"vat_percentage\":0,"
                      "\"default_currency\":\"NGN\"}}");
        printed.clear();
        PosScannerController::setReceiptPrinter([this](QList<LocalOrderItem>, std::optional<QString>,
                                                       std::optional<QString>, LocalOrder order) -> QCoro::Task<void> {
            printed << order;
            co_return;
        });
        f.insert(makeListing("L1", "Rice 5kg", 450000, {}, 400000.0, "PRODUCT", QStringLiteral("6001")));
        f.insert(makeListing("L2", "Palm Oil 1L", 180000, {}, {}, "PRODUCT", QStringLiteral("6002")));
        f.insert(makeListing("L3", "Palm Kernel Soap", 50000, {}, {}, "PRODUCT", QStringLiteral("6003")));
        f.insert(makeListing("L4", "Palm Kernel Soap (pack)", 250000, {}, {}, "PRODUCT", QStringLiteral("6003")));
    }
    void cleanup()
    {
        h.reset();
        MyApp::setTestRoutes({});
        f.tearDownPos();
    }

    // Search, pick with the arrows, add with Enter, edit a price, tab to
    // "Submit Checkout" and press Enter: a sale without the mouse.
    void keyboardOnlySale()
    {
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);

        type("palm");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->searchResults().size(), 3, 10000);
        key(Qt::Key_Down);   // the second result, by name: "Palm Kernel Soap (pack)"
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart().size(), 1, 10000);
        QCOMPARE(pos()->cart()[0].listing.id, QStringLiteral("L4"));
        QTRY_VERIFY_WITH_TIMEOUT(pos()->searchResults().isEmpty(), 10000);
        QVERIFY(focusIn("posSearchField"));

        // Escape clears a typed search and keeps the focus there.
        type("zzz");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->searchQuery(), QStringLiteral("zzz"), 10000);
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(pos()->searchQuery().isEmpty(), 10000);
        QCOMPARE(pos()->searchController()->text(), QString());

        type("rice");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->searchResults().size(), 1, 10000);
        key(Qt::Key_Enter);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart().size(), 2, 10000);

        // Tab from the search reaches the price editor of the first line;
        // Space opens it, the typed price and Enter set it.
        bool reached = false;
        for (int i = 0; i < 12 && !reached; ++i) {
            key(Qt::Key_Tab);
            reached = focusIn("posEditPrice_0");
        }
        QVERIFY(reached);
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("posEditPriceDialog"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posEditPriceField"), 10000);
        key(Qt::Key_A, Qt::ControlModifier);
        type("abc");     // refused by the field itself
        type("2400");
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart()[0].price, 240000, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject("posEditPriceDialog"), 10000);

        // On to "Submit Checkout".
        reached = false;
        for (int i = 0; i < 40 && !reached; ++i) {
            key(Qt::Key_Tab);
            reached = focusIn("posSubmitCheckout");
        }
        QVERIFY(reached);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(printed.size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(pos()->cart().isEmpty(), 10000);
        const auto items = awaitTask(f.db->select(f.db->orderItems()));
        QCOMPARE(items.size(), 2);
        QCOMPARE(printed[0].totalAmount, 240000 + 450000);
        QCOMPARE(f.queue().size(), 1);
    }

    // A code typed by the scanner while the search field has the focus goes
    // to the cart, not into the field.
    void scannerBurst()
    {
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        scanCode("6002");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart().size(), 1, 10000);
        QCOMPARE(pos()->cart()[0].listing.id, QStringLiteral("L2"));
        scanCode("6002");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart()[0].quantity, 2, 10000);
        QTest::qWait(200);
        QCOMPARE(pos()->searchController()->text(), QString());
        QVERIFY(pos()->searchQuery().isEmpty());
    }

    // A scan while the window's thread is blocked for 200 ms in the middle
    // of the burst adds its listing, also while the search holds typed text
    // whose results are shown: the scan's Enter never adds the highlighted
    // result, and the typed search stays as it was.
    void scanWhileBusy_data()
    {
        QTest::addColumn<QString>("typedSearch");
        QTest::addColumn<int>("blockAfter");
        QTest::newRow("empty search, block after 2 keys") << QString() << 2;
        QTest::newRow("typed search, block after 2 keys") << QStringLiteral("rice") << 2;
        QTest::newRow("typed search, block before Enter") << QStringLiteral("rice") << 4;
        QTest::newRow("typed search, no block") << QStringLiteral("rice") << -1;
    }
    void scanWhileBusy()
    {
        QFETCH(QString, typedSearch);
        QFETCH(int, blockAfter);
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->currency(), QStringLiteral("NGN"), 10000);
        if (!typedSearch.isEmpty()) {
            type(typedSearch);
            QTRY_COMPARE_WITH_TIMEOUT(pos()->searchResults().size(), 1, 10000);
            QCOMPARE(pos()->searchResults()[0].id, QStringLiteral("L1"));
        }

        scanCode("6002", blockAfter);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart().size(), 1, 10000);
        QCOMPARE(pos()->cart()[0].listing.id, QStringLiteral("L2"));
        scanCode("6002", blockAfter);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart()[0].quantity, 2, 10000);
        QVERIFY(h->waitIdle());
        QCOMPARE(pos()->cart().size(), 1);
        QCOMPARE(pos()->searchController()->text(), typedSearch);
        QCOMPARE(item("posSearchField")->property("text").toString(), typedSearch);
        QVERIFY(focusIn("posSearchField"));
        // The typed search still works by hand: Enter adds its result.
        if (!typedSearch.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(pos()->searchResults().size(), 1, 10000);
            key(Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(pos()->cart().size(), 2, 10000);
            QCOMPARE(pos()->cart()[1].listing.id, QStringLiteral("L1"));
        }
    }

    // Ctrl+Enter submits from anywhere on the page, once.
    void submitShortcut()
    {
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        awaitTask(pos()->addScanResult("6002"));
        QCOMPARE(pos()->cart().size(), 1);
        key(Qt::Key_Return, Qt::ControlModifier);
        key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(pos()->cart().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!pos()->isCheckingOut(), 10000);
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 1);
    }

    // A scanned listing whose stored price is no amount shows 0 with its
    // reason on the line, and "Submit Checkout" says why it cannot go
    // through; nothing is recorded.
    void unpricedLineSaysWhy()
    {
        f.insert(makeListing("LX", "Gold bar", 1e30, {}, 900.0, "PRODUCT", QStringLiteral("6009")));
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!pos()->currency().isEmpty(), 10000);
        scanCode("6009");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("posPriceProblem_0") && item("posPriceProblem_0")->isVisible(), 10000);
        QCOMPARE(item("posPriceProblem_0")->property("text").toString(),
                 QStringLiteral("Its catalogue price cannot be used. Set a price to sell it."));
        QList<QPair<QString, QString>> shown;
        connect(pos(), &PosScannerController::messageShown, this,
                [&shown](const QString& t, const QString& m) { shown.append({t, m}); });
        QQuickItem* submit = item("posSubmitCheckout");
        QVERIFY(submit);
        QVERIFY(submit->isEnabled());
        QMetaObject::invokeMethod(submit, "clicked");
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
        QCOMPARE(shown[0].first, QStringLiteral("Checkout Blocked"));
        QVERIFY2(shown[0].second.contains(QStringLiteral("Gold bar: Its catalogue price cannot be used")),
                 qPrintable(shown[0].second));
        QTRY_VERIFY_WITH_TIMEOUT(!pos()->isCheckingOut(), 10000);
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 0);
        QCOMPARE(pos()->cart().size(), 1);
    }

    // A shared barcode opens the pick dialog: Down and Enter choose.
    void barcodeChoice()
    {
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        pos()->startScan("6003");
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("posBarcodeChoiceDialog"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posBarcodeChoices"), 10000);
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart().size(), 1, 10000);
        QCOMPARE(pos()->cart()[0].listing.id, QStringLiteral("L4"));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject("posBarcodeChoiceDialog"), 10000);
        // Escape picks none.
        pos()->startScan("6003");
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("posBarcodeChoiceDialog"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posBarcodeChoices"), 10000);
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject("posBarcodeChoiceDialog"), 10000);
        QCOMPARE(pos()->scanChoiceEntries()->count(), 0);
        QCOMPARE(pos()->cart()[0].quantity, 1);
    }

    // A scanner burst while a dialog of the page is open never reaches the
    // dialog: the code goes to the cart, the dialog stays as it was.
    void scanWhileDialogOpen_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Edit Price") << "posEditPriceDialog";
        QTest::newRow("Which item was scanned?") << "posBarcodeChoiceDialog";
    }
    void scanWhileDialogOpen()
    {
        QFETCH(QString, dialog);
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->currency(), QStringLiteral("NGN"), 10000);
        awaitTask(pos()->addScanResult("6001"));
        QCOMPARE(pos()->cart().size(), 1);
        QString focusName;
        if (dialog == QStringLiteral("posEditPriceDialog")) {
            MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/pos/PosEditPriceDialog.qml")),
                              {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(pos())},
                               {QStringLiteral("line"), pos()->cartLineMap(0)}});
            focusName = QStringLiteral("posEditPriceField");
        } else {
            pos()->startScan("6003");
            focusName = QStringLiteral("posBarcodeChoices");
        }
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject(dialog), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(focusName), 10000);
        const QString fieldBefore = focused()->property("text").toString();

        scanCode("6002");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->cart().size(), 2, 10000);
        QCOMPARE(pos()->cart()[1].listing.id, QStringLiteral("L2"));
        QTest::qWait(200);
        // The dialog is still open, untouched, with the focus.
        QVERIFY(h->findObject(dialog));
        QVERIFY(focusIn(focusName));
        QCOMPARE(pos()->cart()[0].price, 450000);
        QCOMPARE(pos()->cart()[0].quantity, 1);
        if (dialog == QStringLiteral("posEditPriceDialog")) {
            QCOMPARE(focused()->property("text").toString(), fieldBefore);
            QCOMPARE(fieldBefore, QStringLiteral("4500.00"));
        } else {
            QCOMPARE(pos()->scanChoiceEntries()->count(), 2);
        }
        // A person's keys still reach it.
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject(dialog), 10000);
        QCOMPARE(pos()->cart().size(), 2);
    }

    // Whichever way a dialog or sheet of the page closes (its confirming
    // button, its cancelling one, Escape, or closed from code), the search
    // has the focus again and the next scanner burst adds its listing; none
    // of its characters reaches a text field.
    void scanAfterDialogCloses_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("how");   // a button's name, "escape" or "code"
        for (const char* how : {"posEditPriceUpdate", "posEditPriceCancel", "escape", "code"})
            QTest::addRow("Edit Price, %s", how) << "posEditPriceDialog" << how;
        for (const char* how : {"posAddCustomerClose", "escape", "code"})
            QTest::addRow("Add Customer, %s", how) << "posAddCustomerDialog" << how;
        for (const char* how : {"enter", "escape", "code"})
            QTest::addRow("Which item was scanned?, %s", how) << "posBarcodeChoiceDialog" << how;
        for (const char* how : {"cancelButton", "escape", "code"})
            QTest::addRow("No Printer Configured, %s", how) << "noPrinterConfiguredDialog" << how;
        for (const char* how : {"saveDialogSave", "saveDialogCancel", "escape", "code"})
            QTest::addRow("Save Receipt, %s", how) << "saveReceiptDialog" << how;
    }
    void scanAfterDialogCloses()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, how);
        const bool receipt = dialog == QStringLiteral("noPrinterConfiguredDialog")
                             || dialog == QStringLiteral("saveReceiptDialog");
        const QString pdf = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                .filePath(QStringLiteral("scan-after-dialog.pdf"));
        QFile::remove(pdf);
        if (receipt) {
            // No receipt printer: the sale asks what to do with the receipt.
            PosScannerController::setReceiptPrinter(nullptr);
            awaitTask(PrinterSettingsService::clearDefaultPrinter());
        }
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->currency(), QStringLiteral("NGN"), 10000);
        awaitTask(pos()->addScanResult("6001"));
        QCOMPARE(pos()->cart().size(), 1);

        // Opened as the cashier would.
        if (dialog == QStringLiteral("posEditPriceDialog")) {
            QTRY_VERIFY_WITH_TIMEOUT(item("posEditPrice_0"), 10000);
            QVERIFY(h->click(item("posEditPrice_0")));
        } else if (dialog == QStringLiteral("posAddCustomerDialog")) {
            QVERIFY(h->clickInView(item("posNewCustomer")));
        } else if (dialog == QStringLiteral("posBarcodeChoiceDialog")) {
            scanCode("6003");
        } else {
            QVERIFY(h->clickInView(item("posSubmitCheckout")));
            QTRY_VERIFY_WITH_TIMEOUT(h->findObject("noPrinterConfiguredDialog"), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(h->findObject("noPrinterConfiguredDialog")->property("opened").toBool(), 10000);
            if (dialog == QStringLiteral("saveReceiptDialog")) {
                QVERIFY(h->click(item("savePdfButton")));
                QTRY_VERIFY_WITH_TIMEOUT(h->findObject(dialog), 10000);
                QObject* save = h->findObject(dialog);
                save->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(pdf).absolutePath()));
                QTRY_VERIFY_WITH_TIMEOUT(h->findObject("saveDialogName"), 10000);
                h->findObject("saveDialogName")->setProperty("text", QFileInfo(pdf).fileName());
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject(dialog), 10000);
        QPointer<QObject> shown = h->findObject(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(shown->property("opened").toBool(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!focusIn("posScannerView"), 10000);   // the dialog has the keyboard

        if (how == QStringLiteral("escape")) {
            key(Qt::Key_Escape);
        } else if (how == QStringLiteral("enter")) {
            key(Qt::Key_Return);
        } else if (how == QStringLiteral("code")) {
            QMetaObject::invokeMethod(shown, "close");
        } else {
            QVERIFY(h->click(item(how)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!shown || !shown->property("visible").toBool(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject(dialog), 10000);
        if (receipt) {
            QTRY_VERIFY_WITH_TIMEOUT(pos()->cart().isEmpty(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!pos()->isCheckingOut(), 10000);
            QCOMPARE(QFile::exists(pdf), how == QStringLiteral("saveDialogSave"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        const int before = int(pos()->cart().size());

        scanCode("6002");
        QTRY_COMPARE_WITH_TIMEOUT(int(pos()->cart().size()), before + 1, 10000);
        QCOMPARE(pos()->cart().last().listing.id, QStringLiteral("L2"));
        QCOMPARE(pos()->cart().last().quantity, 1);
        QTest::qWait(200);
        QVERIFY(focusIn("posSearchField"));
        QCOMPARE(pos()->searchController()->text(), QString());
        QVERIFY(pos()->searchQuery().isEmpty());
        for (const char* field : {"posCustomerSearch", "posAffiliateField", "posVoucherField"}) {
            QQuickItem* i = item(QString::fromLatin1(field));
            if (i && i->property("text").isValid())
                QCOMPARE(i->property("text").toString(), QString());
        }
        QVERIFY(!h->findObject(dialog));
        QFile::remove(pdf);
    }

    // What a screen reader finds on the page: the switch named by the words
    // beside it, the branch picker announced with its caption when Tab
    // reaches it, and no icon's name.
    void readByScreenReader()
    {
        f.insert(makeLocation(QStringLiteral("loc-1"), QStringLiteral("Ikeja Branch")));
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("posBranch") && item("posBranch")->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        a11y::listen();

        QAccessibleInterface* check = QAccessible::queryAccessibleInterface(item("posCheckPriceMode"));
        QVERIFY(check);
        QCOMPARE(check->text(QAccessible::Name), QStringLiteral("Check Price Mode"));
        const QStringList icons = a11y::iconNamesRead(h->window());
        QVERIFY2(icons.isEmpty(), qPrintable(icons.join(u", ")));

        bool reached = false;
        for (int i = 0; i < 40 && !reached; ++i) {
            key(Qt::Key_Tab);
            reached = focusIn("posBranch");
        }
        QVERIFY(reached);
        QAccessibleInterface* focusedIface = a11y::focusedInterface(h->window());
        QVERIFY(focusedIface);
        QCOMPARE(focusedIface->text(QAccessible::Name), QStringLiteral("Store Branch"));
        QCOMPARE(focusedIface->role(), QAccessible::ComboBox);
        QVERIFY(focusedIface->state().focused);
    }

    // Each field is read by the words shown beside it (its placeholder is
    // only its description), a search box by what it searches; the
    // combo box by its caption, its mode as its value; the icon-and-word
    // "New" button by what it does.
    void controlsReadByTheirLabels_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("search") << "posSearchField" << "Search POS catalogue" << int(QAccessible::EditableText);
        QTest::newRow("customer") << "posCustomerSearchInput" << "Customer (Optional)" << int(QAccessible::EditableText);
        QTest::newRow("affiliate") << "posAffiliateFieldInput" << "Affiliate (Optional)" << int(QAccessible::EditableText);
        QTest::newRow("voucher") << "posVoucherFieldInput" << "Voucher Code" << int(QAccessible::EditableText);
        QTest::newRow("pricing mode") << "posPricingMode" << "Pricing Mode" << int(QAccessible::ComboBox);
        QTest::newRow("new customer") << "posNewCustomer" << "Add new customer" << int(QAccessible::Button);
        // Each cart line's steppers say whose quantity they change.
        QTest::newRow("one less") << "posMinus_0" << "One less Rice 5kg" << int(QAccessible::Button);
        QTest::newRow("one more") << "posPlus_0" << "One more Rice 5kg" << int(QAccessible::Button);
    }
    void controlsReadByTheirLabels()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(int, role);
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        if (object.startsWith(QStringLiteral("posMinus")) || object.startsWith(QStringLiteral("posPlus")))
            awaitTask(pos()->addScanResult("6001"));
        QTRY_VERIFY_WITH_TIMEOUT(item(object), 10000);
        a11y::listen();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item(object));
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(int(iface->role()), role);
        if (role == int(QAccessible::EditableText))
            QVERIFY(iface->text(QAccessible::Name) != item(object)->property("placeholderText").toString());
    }

    // The price being edited is read by its caption, whatever the currency.
    void editPriceReadByItsCaption()
    {
        QVERIFY(openPage());
        QTRY_COMPARE_WITH_TIMEOUT(pos()->currency(), QStringLiteral("NGN"), 10000);
        awaitTask(pos()->addScanResult("6001"));
        QTRY_VERIFY_WITH_TIMEOUT(item("posEditPrice_0"), 10000);
        QVERIFY(h->click(item("posEditPrice_0")));
        QTRY_VERIFY_WITH_TIMEOUT(item("posEditPriceFieldInput"), 10000);
        a11y::listen();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item("posEditPriceFieldInput"));
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Selling Price (\u20A6)"));
        QCOMPARE(iface->role(), QAccessible::EditableText);
    }

    // A customer picked from the search with Enter (or a click): the
    // picker goes and the focus moves on to the affiliate field, so the
    // next Tab stays on the page instead of starting from the window's top.
    void focusAfterPickingCustomer_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("Enter") << false;
        QTest::newRow("click") << true;
    }
    void focusAfterPickingCustomer()
    {
        QFETCH(bool, click);
        f.insert(makeCustomer(QStringLiteral("C1"), QStringLiteral("Ada Obi"), std::nullopt, 0));
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        bool reached = false;
        for (int i = 0; i < 40 && !reached; ++i) {
            key(Qt::Key_Tab);
            reached = focusIn("posCustomerSearch");
        }
        QVERIFY(reached);
        type("Ada");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->customerResults().size(), 1, 10000);
        if (click) {
            QQuickItem* list = item("posCustomerResults");
            QTRY_VERIFY_WITH_TIMEOUT(list && list->isVisible() && list->property("count").toInt() == 1, 10000);
            QVERIFY(h->waitIdle());
            QQuickItem* row = nullptr;
            for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
                if (child->inherits("QQuickItemDelegate") && child->isVisible())
                    row = child;
            QVERIFY(row);
            QVERIFY(h->click(row));
        } else {
            key(Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(pos()->hasCustomer(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posAffiliateField"), 10000);
        key(Qt::Key_Tab);
        QVERIFY(focusIn("posScannerView"));
        QVERIFY(!focusIn("posAffiliateField"));
    }

    // A search result names its brand and model when it has them, then its
    // price; without either, the price alone.
    void searchResultDetail_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("detail");   // before the price
        QTest::newRow("brand and model") << "Dangote" << "5kg" << "Dangote 5kg • ";
        QTest::newRow("brand only") << "Dangote" << "" << "Dangote • ";
        QTest::newRow("model only") << "" << "5kg" << "5kg • ";
        QTest::newRow("neither") << "" << "" << "";
    }
    void searchResultDetail()
    {
        QFETCH(QString, brand);
        QFETCH(QString, model);
        QFETCH(QString, detail);
        LocalListing sugar = makeListing("S1", "Sugar cubes", 120000);
        if (!brand.isEmpty())
            sugar.brand = brand;
        if (!model.isEmpty())
            sugar.model = model;
        f.insert(sugar);
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(focusIn("posSearchField"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pos()->currency(), QStringLiteral("NGN"), 10000);
        type("sugar");
        QTRY_COMPARE_WITH_TIMEOUT(pos()->searchResults().size(), 1, 10000);
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = item("posResult_0")) != nullptr, 10000);
        // The row's line that carries the price.
        const QString price = pos()->formatMoney(1200);
        QStringList shown;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* i) {
            const QString text = i->property("text").toString();
            if (text.contains(price))
                shown << text;
            for (QQuickItem* child : i->childItems())
                collect(child);
        };
        collect(row);
        QCOMPARE(shown, QStringList{detail + price});
    }

    // The POS tab's controller belongs to the business home: it survives a
    // tab switch and goes when the business home closes.
    void controllerLivesWithTheBusinessHome()
    {
        posRoute();
        h = PageHarness::open({1200, 800}, QStringLiteral("/business-home"));
        QVERIFY(h);
        QVERIFY(h->waitIdle());
        auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
        QVERIFY(home);
        QTest::qWait(300);   // the tab is tapped after the page was built
        home->navigateToTabKey(QStringLiteral("pos"));
        QTRY_VERIFY_WITH_TIMEOUT(pos(), 10000);
        QPointer<PosScannerController> first = pos();
        awaitTask(first->addScanResult("6001"));
        home->navigateToTabKey(QStringLiteral("dashboard"));
        QTRY_VERIFY_WITH_TIMEOUT(!item("posScannerView"), 10000);
        home->navigateToTabKey(QStringLiteral("pos"));
        QTRY_VERIFY_WITH_TIMEOUT(item("posScannerView"), 10000);
        QCOMPARE(pos(), first.data());
        QCOMPARE(first->cart().size(), 1);
        Navigator::instance()->replaceAll(QStringLiteral("/pos"));
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(pos(), 10000);
        QVERIFY(pos()->cart().isEmpty());
    }

    // The VAT and currency the POS reads belong to the session they loaded
    // in: after a sign-out and another user's sign-in, or a business switch,
    // the new POS reads nothing of the previous settings (no VAT, no known
    // currency) until its own settings answer, then theirs.
    void settingsValuesOfTheSession_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("business");
        QTest::newRow("another user after sign-out") << "u2" << "b1";
        QTest::newRow("business switched") << "u1" << "b2";
    }
    void settingsValuesOfTheSession()
    {
        QFETCH(QString, user);
        QFETCH(QString, business);
        const QString settingsPath = QStringLiteral("/api/business/settings");
        f.backend->on(QStringLiteral("GET"), settingsPath, 200,
                      "{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"vat_percentage\":7.5,"
                      "\"default_currency\":\"GHS\",\"voucher_max_usage_percentage\":40}}");
        QVERIFY(openPage());
        QTRY_VERIFY_WITH_TIMEOUT(pos() && pos()->vatPercentage() == 7.5, 10000);
        QCOMPARE(pos()->currency(), QStringLiteral("GHS"));
        QPointer<BusinessSettingsValues> first = BusinessSettingsValues::registered();
        QVERIFY(first);
        QCOMPARE(first->voucherMaxUsage(), QStringLiteral("40"));
        QPointer<PosScannerController> firstPos = pos();

        // The next session's settings wait until the test lets them go.
        Gate answer;
        f.backend->on(QStringLiteral("GET"), settingsPath,
                      answer.hold(FakeResponse::json(
                          "{\"status\":\"success\",\"data\":{\"name\":\"Kiosk\",\"vat_percentage\":5,"
                          "\"default_currency\":\"KES\",\"voucher_max_usage_percentage\":100}}")));
        if (user != QLatin1String("u1"))
            SessionManager::clearSession();
        SessionManager::setAuth(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 3600,
                                                  {{"sub", user}, {"business_id", business},
                                                   {"business_name", "Kiosk"}, {"role", "CASHIER"}}));
        // A sign-in or a switch opens its pages on a new stack.
        Navigator::instance()->replaceAll(QStringLiteral("/pos"));
        QTRY_VERIFY_WITH_TIMEOUT(firstPos.isNull() && first.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(pos(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(QStringLiteral("GET"), settingsPath), 2, 10000);
        BusinessSettingsValues* values = BusinessSettingsValues::registered();
        QVERIFY(values);
        QCOMPARE(values->vatPercentage(), 0.0);
        QCOMPARE(values->voucherMaxUsage(), QStringLiteral("100.0"));
        QCOMPARE(pos()->vatPercentage(), 0.0);
        QCOMPARE(pos()->currency(), QString());

        answer.release();
        QTRY_COMPARE_WITH_TIMEOUT(pos()->vatPercentage(), 5.0, 10000);
        QCOMPARE(values->vatPercentage(), 5.0);
        QCOMPARE(values->defaultCurrency(), QStringLiteral("KES"));
        QTRY_COMPARE_WITH_TIMEOUT(pos()->currency(), QStringLiteral("KES"), 10000);
    }

    // Above 900 pixels two columns, at 900 one column with the settings on
    // top; "Submit Checkout" follows the cart.
    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("settingsFirst");
        QTest::newRow("901: two columns") << 901 << false;
        QTest::newRow("900: one column") << 900 << true;
    }
    void layout()
    {
        QFETCH(int, width);
        QFETCH(bool, settingsFirst);
        QVERIFY(openPage({width, 800}));
        QQuickItem* settings = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((settings = item("posSettingsCard")) != nullptr, 10000);
        QQuickItem* cart = item("posCart");
        QVERIFY(cart);
        const QPointF s = settings->mapToScene({0, 0});
        const QPointF c = cart->mapToScene({0, 0});
        if (settingsFirst) {
            QVERIFY(s.y() < c.y());
        } else {
            QVERIFY(s.x() > c.x());
        }
        QQuickItem* submit = item("posSubmitCheckout");
        QVERIFY(submit);
        QVERIFY(!submit->isEnabled());
        awaitTask(pos()->addScanResult("6001"));
        QTRY_VERIFY_WITH_TIMEOUT(submit->isEnabled(), 10000);
        QCOMPARE(item("posMainStore")->isVisible(), true);   // no branches stored
    }
};

VENDROVA_TEST_MAIN(TestPosScreen)
#include "tst_pos_screen.moc"
