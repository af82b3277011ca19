#pragma once
// The gallery's pictures of the account settings page and its dialogs.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// The account settings page, its change-password sheet and its delete
// dialog (two-factor on: the code field shows), narrow and wide.
namespace settingspages {
void profileFixture(FakeBackend& b)
{
    b.on("GET", "/api/auth/profile", 200,
         R"({"status":"success","data":{"email_notifications":false,"push_notifications":true,"is_2fa_enabled":true}})");
}
std::function<void()> settingsDialog(QString file)
{
    return [file] {
        auto* c = ServiceRegistry::instance().find<SettingsController>();
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/account/") + file),
                          {{"controller", QVariant::fromValue<QObject*>(c)}});
    };
}
// The delete dialog of a cashier with two counter sales not sent yet (its
// controller a stand-in holding only what the dialog reads).
void deleteDialogWithUnsentSales()
{
    const QVariantMap controller{{"is2faEnabled", false}, {"unsentSales", 2}};
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/account/DeleteAccountDialog.qml")),
                      {{"controller", controller}});
}
} // namespace settingspages

QList<GalleryCase> settingsCases()
{
    using namespace settingspages;
    QList<GalleryCase> cases;
    for (const QSize size : {QSize(450, 800), QSize(1400, 800)}) {
        const QString w = QString::number(size.width());
        cases << GalleryCase{"/settings", {}, QSize(size.width(), 1300), profileFixture, afterOpen(true, [] {}), 1500,
                             "settings-" + w}
              << GalleryCase{"/settings", {}, size, profileFixture,
                             afterOpen(true, settingsDialog("ChangePasswordSheet.qml")), 1800, "settings-password-" + w}
              << GalleryCase{"/settings", {}, size, profileFixture,
                             afterOpen(true, settingsDialog("DeleteAccountDialog.qml")), 1800, "settings-delete-" + w}
              << GalleryCase{"/settings", {}, size, profileFixture, afterOpen(true, deleteDialogWithUnsentSales), 1800,
                             "settings-delete-sales-" + w}
              // A message while the sheet is open stands at the sheet's
              // top, clear of "Update Password".
              << GalleryCase{"/settings", {}, size, profileFixture,
                             afterOpen(true, [] {
                                 settingsDialog("ChangePasswordSheet.qml")();
                                 ToastHelper::show(MessageKind::Error, QStringLiteral("Error"),
                                                   QStringLiteral("New passwords do not match"), {.durationMs = 60000});
                             }),
                             1800, "settings-password-message-" + w}
              // The warning kind: black on the warning orange, at the top.
              << GalleryCase{"/settings", {}, size, profileFixture,
                             afterOpen(true, [] {
                                 ToastHelper::show(MessageKind::Warning, QStringLiteral("Sync Alert"),
                                                   QStringLiteral("Some offline changes could not be pushed to the "
                                                                  "server. Will retry later."),
                                                   {.position = SnackbarOptions::Top, .durationMs = 60000});
                             }),
                             1800, "settings-warning-message-" + w};
    }
    return cases;
}
