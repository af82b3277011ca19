// The receipt's fallback dialogs in the running shell: "No Printer
// Configured" answered with Cancel, by closing it, and with "Save PDF"
// followed by the save-file dialog (cancelled, or a file chosen).
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "my_app.h"
#include "receipt_fixture.h"
#include "services/printer_settings_service.h"
#include "services/receipt_printer_service.h"
#include "shell_harness.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using namespace receipt_fixture;

// Drives a receipt through the running shell with no default printer saved, so each case meets the
// "No Printer Configured" dialog and answers it in its own way.
class TestReceiptDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created only after the routes and the sign-in are set in initTestCase, and reset explicitly
    // in cleanupTestCase.
    std::unique_ptr<ShellHarness> m_shell;

    // Starts a receipt with no printer saved; `done` turns true at its end.
    void startReceipt(bool* done)
    {
        *done = false;
        // The pointer is passed as a parameter, not captured, because a coroutine copies its
        // parameters into its frame, while captures live in the temporary lambda that is gone once
        // this statement ends. The task is not kept, so its progress shows only through *d.
        [](bool* d) -> QCoro::Task<void> {
            auto task = ReceiptPrinterService::printReceiptSilent({item(u"Soap"_s, 250, 3)}, std::nullopt,
                                                                  std::nullopt, order(750), u"NGN"_s);
            co_await std::move(task);
            *d = true;
        }(done);
    }
    // Looks the dialog up by objectName in the shell and gives null once it has been destroyed.
    QObject* dialog(const char* name) { return m_shell->findObject(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile page(m_dir.filePath(u"home.qml"_s));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("import QtQuick\nItem { objectName: \"home\" }\n");
        page.close();
        // The only route leads to a one-line page in the temporary dir, so the shell starts
        // without the real home screen.
        MyApp::setTestRoutes({{u"/business-home"_s, {QUrl::fromLocalFile(page.fileName()), Navigator::Fade, {}}}});
        signIn(u"Acme Stores"_s);
        m_shell = std::make_unique<ShellHarness>();
        QVERIFY(MyApp::run(m_shell->engine(), m_shell->window()->contentItem(), u"/business-home"_s));
        m_shell->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_shell->window()));
        Snackbar::instance()->setViewAttached(true);
    }
    void init()
    {
        // With no printer saved, printing falls back to the dialog that these cases answer.
        run(PrinterSettingsService::clearDefaultPrinter());
        // The dialogs of the case before are gone.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog("noPrinterConfiguredDialog") && !dialog("saveReceiptDialog"), 10000);
    }
    void cleanupTestCase() { m_shell.reset(); }

    void cancelOrClose_data()
    {
        QTest::addColumn<bool>("useButton");
        QTest::newRow("Cancel") << true;
        QTest::newRow("closed without a button") << false;
    }
    void cancelOrClose()
    {
        QFETCH(bool, useButton);
        bool done = false;
        startReceipt(&done);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("noPrinterConfiguredDialog"), 10000);
        // The QPointer turns null when the dialog is destroyed, and the last check waits for that.
        QPointer<QObject> shown = dialog("noPrinterConfiguredDialog");
        // The dialog is clicked or closed only after it reports itself opened.
        QTRY_VERIFY_WITH_TIMEOUT(shown->property("opened").toBool(), 10000);
        if (useButton)
            QVERIFY(m_shell->click(m_shell->findItem(u"cancelButton"_s)));
        else
            QMetaObject::invokeMethod(shown, "close");
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        // Neither Cancel nor closing leads on to the save-file dialog.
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
        // Removed first, so the existence check below reflects this case alone.
        QFile::remove(target);
        bool done = false;
        startReceipt(&done);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("noPrinterConfiguredDialog"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("noPrinterConfiguredDialog")->property("opened").toBool(), 10000);
        QVERIFY(m_shell->click(m_shell->findItem(u"savePdfButton"_s)));

        QTRY_VERIFY_WITH_TIMEOUT(dialog("saveReceiptDialog"), 10000);
        QPointer<QObject> save = dialog("saveReceiptDialog");
        // The suggested file name is checked before the dialog is answered.
        QVERIFY(save->property("selectedFile").toUrl().toString().endsWith(u"Receipt-VN-20260102-ABC123.pdf"_s));
        if (choose) {
            // accept and reject are invoked on the dialog object, so no user has to work a file
            // picker.
            QMetaObject::invokeMethod(save, "accept");
        } else {
            QMetaObject::invokeMethod(save, "reject");
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(QFile::exists(target), choose);
        if (choose) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Every PDF file begins with the bytes "%PDF-".
            QVERIFY(f.read(5) == "%PDF-");
            // A successful save reports the file's full path in the snackbar.
            QCOMPARE(Snackbar::instance()->title(), u"Saved"_s);
            QCOMPARE(Snackbar::instance()->message(), u"Receipt saved to "_s + target);
        }
    }
};

VENDROVA_TEST_MAIN(TestReceiptDialogs)

#include "tst_receipt_dialogs.moc"
