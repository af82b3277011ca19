// The receipt's fallback dialogs in the running shell: "No Printer
// Configured" answered with Cancel, by closing it, and with "Save PDF"
// followed by the save-file dialog (cancelled, or a file chosen); and the
// print settings tab, where the receipt printer is chosen.
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QtTest>

#include "constants/app_color.h"
#include "constants/app_theme.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "core/navigator.h"
#include "engine/method_channel.h"
#include "services/platform/platform_channels.h"
#include <QQmlComponent>
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "my_app.h"
#include "receipt_fixture.h"
#include "services/printer_settings_service.h"
#include "services/receipt_printer_service.h"
#include "page_checks.h"
#include "page_harness.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using namespace receipt_fixture;

// Types `text` into whatever has the keyboard, key by key.
static void typeKeys(QWindow* window, const QString& text)
{
    // Each character goes out as its own key click carrying only its text (Key_unknown as the
    // key), so a focused text field takes it as typed input; "Shop Receipt light" becomes 18
    // clicks.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// All cases share one running shell, opened in initTestCase and dropped in cleanupTestCase; init
// clears the saved printer first, so every receipt started here goes to the "No Printer
// Configured" dialog.
class TestReceiptDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<PageHarness> m_shell;

    // Starts a receipt with no printer saved; `done` turns true at its end.
    void startReceipt(bool* done)
    {
        *done = false;
        // The coroutine is called at once with `done` and is not awaited here, so the case goes on
        // to drive the dialogs while the receipt waits on them; each caller polls its local `done`
        // until true before returning, which keeps the pointer valid.
        [](bool* d) -> QCoro::Task<void> {
            // One item priced 250 times 3 matches the order total of 750; both address lines are
            // left empty.
            auto task = ReceiptPrinterService::printReceiptSilent({item(u"Soap"_s, 250, 3)}, std::nullopt,
                                                                  std::nullopt, order(750), u"NGN"_s);
            co_await std::move(task);
            *d = true;
        }(done);
    }
    // Looks an object up by objectName in the shell; null while the dialog is not shown, so the
    // same call serves for waiting on it to appear and to go away.
    QObject* dialog(const char* name) { return m_shell->findObject(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        const QUrl home = PageHarness::qmlPage("import QtQuick\nItem { objectName: \"home\" }\n", u"home.qml"_s);
        PageHarness::standInRoutes({}, {{u"/business-home"_s, {home, Navigator::Fade, {}}}});
        signIn(u"Acme Stores"_s);
        m_shell = PageHarness::open({450, 800}, u"/business-home"_s);
        QVERIFY(m_shell);
        // Later cases compare the snackbar's title and message; it is attached once here for the
        // whole run.
        Snackbar::instance()->setViewAttached(true);
    }
    void init()
    {
        // No saved printer means the receipt always falls back to the dialogs.
        run(PrinterSettingsService::clearDefaultPrinter());
        // The dialogs of the case before are gone.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog("noPrinterConfiguredDialog") && !dialog("saveReceiptDialog"), 10000);
    }
    void cleanupTestCase() { m_shell.reset(); }

    void cancelOrClose_data()
    {
        QTest::addColumn<bool>("useButton");
        // true answers with the Cancel button, false closes the dialog through its close method.
        QTest::newRow("Cancel") << true;
        QTest::newRow("closed without a button") << false;
    }
    void cancelOrClose()
    {
        QFETCH(bool, useButton);
        bool done = false;
        startReceipt(&done);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("noPrinterConfiguredDialog"), 10000);
        // A QPointer turns null once the dialog object is destroyed, which the last check waits
        // for.
        QPointer<QObject> shown = dialog("noPrinterConfiguredDialog");
        // The dialog exists before it is open; clicking earlier could miss it.
        QTRY_VERIFY_WITH_TIMEOUT(shown->property("opened").toBool(), 10000);
        if (useButton)
            QVERIFY(m_shell->click(m_shell->findItem(u"cancelButton"_s)));
        else
            QMetaObject::invokeMethod(shown, "close");
        // Either way the receipt finishes and no save-file dialog follows.
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!dialog("saveReceiptDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown, 10000);   // closed and gone
    }

    void savePdf_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("save-file dialog cancelled") << false;
        QTest::newRow("suggested file accepted") << true;
    }
    void savePdf()
    {
        QFETCH(bool, choose);
        // The dialog suggests the receipt's name in the documents folder.
        const QString target = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                   .filePath(u"Receipt-VN-20260102-ABC123.pdf"_s);
        // Removed first, so the existence check below reflects this row only.
        QFile::remove(target);
        bool done = false;
        startReceipt(&done);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("noPrinterConfiguredDialog"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("noPrinterConfiguredDialog")->property("opened").toBool(), 10000);
        QVERIFY(m_shell->click(m_shell->findItem(u"savePdfButton"_s)));

        QTRY_VERIFY_WITH_TIMEOUT(dialog("saveReceiptDialog"), 10000);
        QPointer<QObject> save = dialog("saveReceiptDialog");
        // The save-file dialog comes up already holding the receipt's suggested file name.
        QVERIFY(save->property("selectedFile").toUrl().toString().endsWith(u"Receipt-VN-20260102-ABC123.pdf"_s));
        if (choose) {
            QMetaObject::invokeMethod(save, "accept");
        } else {
            QMetaObject::invokeMethod(save, "reject");
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        // The file exists only when the dialog was accepted; a rejected dialog still lets the
        // receipt finish.
        QCOMPARE(QFile::exists(target), choose);
        if (choose) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The first five bytes of a PDF file are its "%PDF-" header.
            QVERIFY(f.read(5) == "%PDF-");
            QCOMPARE(Snackbar::instance()->title(), u"Saved"_s);
            QCOMPARE(Snackbar::instance()->message(), u"Receipt saved to "_s + target);
        }
    }

    // The save-file dialog is the program's own, in the running theme:
    // titled, "Save" (as written, not in capitals), the folder's path as it
    // is, the suggested name in a field that has the keyboard; a name typed
    // and Enter save there.
    void saveDialogLooks_data()
    {
        // One row per theme, each filling the `theme` column fetched below.
        pagecheck::themeRows();
    }
    void saveDialogLooks()
    {
        QFETCH(QString, theme);
        // The theme is put back to light at the end, so later cases run in light.
        AppTheme::instance()->setThemeMode(theme);
        const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // A name per theme keeps rows from finding each other's file; the light row saves "Shop
        // Receipt light.pdf".
        const QString target = documents.filePath(u"Shop Receipt %1.pdf"_s.arg(theme));
        QFile::remove(target);
        bool done = false;
        startReceipt(&done);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("noPrinterConfiguredDialog"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("noPrinterConfiguredDialog")->property("opened").toBool(), 10000);
        QVERIFY(m_shell->click(m_shell->findItem(u"savePdfButton"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog("saveReceiptDialog"), 10000);
        QObject* save = dialog("saveReceiptDialog");
        QTRY_VERIFY_WITH_TIMEOUT(save->property("opened").toBool(), 10000);
        QCOMPARE(save->property("title").toString(), u"Save Receipt"_s);
        QCOMPARE(m_shell->findItem(u"dialogTitle"_s)->property("text").toString(), u"Save Receipt"_s);
        QQuickItem* button = m_shell->findItem(u"saveDialogSave"_s);
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), u"Save"_s);
        // MixedCase means the button text is not forced to capitals.
        QCOMPARE(button->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        QCOMPARE(m_shell->findItem(u"saveDialogFolder"_s)->property("text").toString(), documents.path());
        // The card takes the theme's surface colour.
        auto* card = save->property("background").value<QQuickItem*>();
        QVERIFY(card);
        QCOMPARE(card->property("color").value<QColor>(), AppColor::surface());
        QQuickItem* name = m_shell->findItem(u"saveDialogName"_s);
        QTRY_VERIFY(name->hasActiveFocus());
        QCOMPARE(name->property("text").toString(), u"Receipt-VN-20260102-ABC123.pdf"_s);
        // Selecting all first makes the typed name replace the suggested one instead of adding to
        // it.
        QMetaObject::invokeMethod(name, "selectAll");
        // The name is typed without ".pdf", and the check below expects the file with that
        // extension in the documents folder.
        typeKeys(m_shell->window(), u"Shop Receipt "_s + theme);
        // Enter in the name field saves like the Save button.
        QTest::keyClick(m_shell->window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(QFile::exists(target));
        AppTheme::instance()->setThemeMode(u"light"_s);
    }

    // The print settings tab: picking a printer saves it at once; a saved
    // printer that is gone shows no selection and stays saved; the clear
    // button is there with or without printers.
    void printSettingsTab()
    {
        bool listed = true;
        // The "printing" channel is answered here instead of a real printer query; `listed` is
        // captured by reference, so setting it before each load switches between three printers
        // and none.
        PlatformChannels::messenger()->setHandler(
            u"printing"_s, [&listed](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
                // Two entries share the name "Thermal 80" with different urls, to show how the tab
                // picks between equal names.
                result->success(listed ? QVariantList{QVariantMap{{u"url"_s, u"Office"_s}, {u"name"_s, u"Office"_s}},
                                                      QVariantMap{{u"url"_s, u"Thermal"_s}, {u"name"_s, u"Thermal 80"_s}},
                                                      QVariantMap{{u"url"_s, u"Thermal/copy"_s}, {u"name"_s, u"Thermal 80"_s}}}
                                       : QVariantList());
            });
        QQmlComponent component(m_shell->engine());
        // The tab is built from inline QML importing the settings folder, so it is the real
        // PrintSettingsTab.
        component.setData("import QtQuick\nimport \"qrc:/activities/business/settings\"\nPrintSettingsTab { width: 400 }\n",
                          QUrl(u"qrc:/tests/PrintTab.qml"_s));
        std::unique_ptr<QQuickItem> tab(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(tab, qPrintable(component.errorString()));
        // Parented into the shell's window so its items have real visibility and can be clicked.
        tab->setParentItem(m_shell->window()->contentItem());

        for (const bool any : {true, false}) {
            listed = any;
            // A fresh controller per pass, with its printer list loaded before the tab is bound to
            // it.
            auto controller = std::make_unique<BusinessSettingsController>();
            run(controller->_loadPrinters());
            tab->setProperty("controller", QVariant::fromValue<QObject*>(controller.get()));
            auto* box = tab->findChild<QQuickItem*>(u"defaultPrinterBox"_s);
            auto* none = tab->findChild<QQuickItem*>(u"noPrintersText"_s);
            auto* clear = tab->findChild<QQuickItem*>(u"clearDefaultPrinterButton"_s);
            QVERIFY(box && none && clear);
            QCOMPARE(none->isVisible(), !any);
            QVERIFY(clear->isVisible());
            if (any) {
                // Nothing saved yet, since init cleared the printer.
                QCOMPARE(box->property("currentIndex").toInt(), -1);
                // Picked: saved at once, shown as chosen (the first of two
                // printers with the same name).
                QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 2));
                QTRY_COMPARE_WITH_TIMEOUT(controller->defaultPrinterName(), u"Thermal 80"_s, 5000);
                QCOMPARE(SessionManager::preferences()->value(u"default_pos_printer_url"_s).toString(), u"Thermal/copy"_s);
                QCOMPARE(box->property("currentIndex").toInt(), 1);
                // A saved printer no longer installed: no selection, still saved.
                SessionManager::preferences()->setValue(u"default_pos_printer_name"_s, u"Gone"_s);
                auto again = std::make_unique<BusinessSettingsController>();
                run(again->_loadPrinters());
                tab->setProperty("controller", QVariant::fromValue<QObject*>(again.get()));
                QCOMPARE(box->property("currentIndex").toInt(), -1);
                QVERIFY(run(PrinterSettingsService::getDefaultPrinter()).has_value());
                // The tab goes back to the first controller so the clear button below acts on it.
                tab->setProperty("controller", QVariant::fromValue<QObject*>(controller.get()));
            }
            // Clearing works in both passes, with printers listed and with none.
            QVERIFY(m_shell->click(clear));
            QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), u"Printer Cleared"_s, 5000);
            QVERIFY(!run(PrinterSettingsService::getDefaultPrinter()).has_value());
            // The tab is detached from the controller before the controller is destroyed at the
            // end of the pass.
            tab->setProperty("controller", QVariant());
            // Dismissed so the next pass starts without this pass's message still showing.
            Snackbar::instance()->dismiss();
        }
    }
};

VENDROVA_TEST_MAIN(TestReceiptDialogs)

#include "tst_receipt_dialogs.moc"
