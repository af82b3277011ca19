#pragma once
// The gallery's pictures of the program's frame and its first pages: the
// splash, signing in and up, onboarding, the update dialogs, the sync
// indicator and the searchable picker; and the frame a widget is pictured in.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// The sync indicator's three sources, which the registered manager folds.
struct SyncSources {
    SyncStateSource pull, customers, media;
};
SyncSources& syncSources()
{
    static SyncSources* sources = new SyncSources();
    return *sources;
}

struct SyncValues {
    bool busy;
    double progress;
    QString message;
};
// Sets the three sources (each busy first, so the manager folds them).
std::function<QCoro::Task<void>()> syncState(SyncValues pull, SyncValues customers, SyncValues media)
{
    return [=]() -> QCoro::Task<void> {
        auto& s = syncSources();
        const std::pair<SyncStateSource*, SyncValues> all[] = {{&s.pull, pull}, {&s.customers, customers}, {&s.media, media}};
        for (const auto& [source, values] : all)
            source->setIsSyncing(true);
        for (const auto& [source, values] : all)
            source->set(values.busy, values.progress, values.message);
        co_return;
    };
}

// The indicator as the business app bar holds it.
const QString kSyncStatusBar = QStringLiteral(
    "import QtQuick\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Rectangle {\n"
    "  color: AppColor.businessAppBar\n"
    "  SyncStatusWidget { anchors.centerIn: parent }\n"
    "}\n");

// The indicator while a change the push could not deliver waits (a manager
// with one failure).
const QString kSyncStatusIncomplete = QStringLiteral(
    "import QtQuick\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Rectangle {\n"
    "  color: AppColor.businessAppBar\n"
    "  SyncStatusWidget {\n"
    "    anchors.centerIn: parent\n"
    "    manager: QtObject {\n"
    "      property bool isSyncing: false\n"
    "      property real syncProgress: 1\n"
    "      property string syncMessage: \"\"\n"
    "      property int failureCount: 1\n"
    "      property string failureSummary: \"Supplier (Acme)\"\n"
    "    }\n"
    "  }\n"
    "}\n");

// The indicator while two changes of the session are not sent yet: waiting
// (`pushing` false) or being sent (true).
QString syncStatusQueued(bool pushing)
{
    return QStringLiteral(
               "import QtQuick\n"
               "import Vendrova 1.0\n"
               "import \"qrc:/components\"\n"
               "Rectangle {\n"
               "  color: AppColor.businessAppBar\n"
               "  SyncStatusWidget {\n"
               "    anchors.centerIn: parent\n"
               "    manager: QtObject {\n"
               "      property bool isSyncing: false\n"
               "      property real syncProgress: 1\n"
               "      property string syncMessage: \"\"\n"
               "      property int failureCount: 0\n"
               "      property string failureSummary: \"\"\n"
               "      property int waitingCount: 2\n"
               "      property bool pushing: %1\n"
               "    }\n"
               "  }\n"
               "}\n")
        .arg(pushing ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<void> loadVersionPolicy()
{
    co_await ForceUpdateService::instance()->checkUpdateStatus();
}

// Signs in on the page just opened, so that the backend asks for the code.
QCoro::Task<void> openTwoFactorDialog()
{
    later(500, [] {
        if (auto* login = ServiceRegistry::instance().find<LoginController>()) {
            login->emailController()->setText(QStringLiteral("ada@example.org"));
            login->passwordController()->setText(QStringLiteral("secret"));
            login->startLogin();
        }
    });
    co_return;
}

// Offers a newer version over the page just opened, as the splash does.
QCoro::Task<void> openSoftUpdateDialog()
{
    co_await ForceUpdateService::instance()->checkUpdateStatus();
    later(500, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/misc/SoftUpdateDialog.qml")));
    });
}

// The frame a widget is pictured in: the shell's font and theme, as the
// shell's own root page sets them.
const QByteArray kShellFrame =
    "import QtQuick\n"
    "import QtQuick.Controls\n"
    "import QtQuick.Controls.Material\n"
    "import Vendrova 1.0\n"
    "Page {\n"
    "  Material.theme: AppTheme.dark ? Material.Dark : Material.Light\n"
    "  Material.primary: AppColor.appBarBackground\n"
    "  Material.accent: AppColor.primary\n"
    "  Material.foreground: AppColor.label\n"
    "  Material.background: AppColor.pageBackground\n"
    "  font.family: AppTheme.fontFamily\n"
    "  font.pixelSize: 14\n"
    "  background: Rectangle { color: AppColor.pageBackground }\n"
    "}\n";

// The visible texts below `root` drawn in neither the shell's font nor the
// icon font (described for the failure message).
QStringList textsOutsideShellFont(QQuickItem* root)
{
    QStringList found;
    const QString shellFamily = AppTheme::instance()->property("fontFamily").toString();
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
            const QFont font = item->property("font").value<QFont>();
            const QString text = item->property("text").toString();
            if (!text.isEmpty() && font.family() != shellFamily && !font.family().contains(QStringLiteral("Icons")))
                found << QStringLiteral("'%1' in %2").arg(text.left(30), font.family());
        }
        const auto children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    visit(root);
    return found;
}

// The item named `name` in the visual tree below `root` (delegates of a
// list have no object parent, so findChild does not reach them).
QQuickItem* findVisualItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findVisualItem(child, name))
            return found;
    }
    return nullptr;
}

// Opens the dialling-code dialog of the registration page just opened.
QCoro::Task<void> openDialCodeDialog()
{
    later(500, [] {
        if (QQuickItem* root = MyApp::root()) {
            if (auto* picker = root->findChild<QQuickItem*>(QStringLiteral("dialCodePicker")))
                QMetaObject::invokeMethod(picker, "openDialog");
        }
    });
    co_return;
}

// Fills the registration form, so the picture shows typed text and a
// chosen country.
QCoro::Task<void> fillRegistration()
{
    later(300, [] {
        if (auto* c = ServiceRegistry::instance().find<RegisterController>()) {
            c->firstNameController()->setText(QStringLiteral("Ada"));
            c->lastNameController()->setText(QStringLiteral("Lovelace"));
            c->emailController()->setText(QStringLiteral("ada@example.org"));
            c->phoneController()->setText(QStringLiteral("803 555 0100"));
            c->passwordController()->setText(QStringLiteral("secret"));
            c->selectCountry(QStringLiteral("NG"));
        }
    });
    co_return;
}

// Turns the onboarding to its last slide, one slide at a time: the next
// turn starts once the slide shown has come to rest in the pager, and the
// picture is taken once the last one has.
bool onboardingOnLastSlide()
{
    auto* c = ServiceRegistry::instance().find<OnboardingController>();
    if (!c || !MyApp::root())
        return false;
    auto* pager = findVisualItem(MyApp::root(), QStringLiteral("onboardingPager"));
    auto* slide = findVisualItem(pager, QStringLiteral("onboardingSlide%1").arg(c->currentPage()));
    if (!pager || !slide || pager->property("moving").toBool())
        return false;
    if (std::abs(slide->mapToItem(pager, QPointF(0, 0)).x()) > 0.5)
        return false;
    if (!c->isLastPage()) {
        c->showNextSlide();
        return false;
    }
    return true;
}

// The searchable picker on its own: two fields (one with a choice, one
// without entries), and its sheet open over the window when `open` is set.
QString searchablePicker(bool open)
{
    return QStringLiteral(
               "import QtQuick\n"
               "import Vendrova 1.0\n"
               "import \"qrc:/components\"\n"
               "Rectangle {\n"
               "  id: scene\n"
               "  color: AppColor.pageBackground\n"
               "  Component { id: badge; Rectangle { width: 30; height: 30; radius: 15; color: AppColor.primaryFill\n"
               "    readonly property var row: { for (let p = parent; p; p = p.parent) if (p.entry !== undefined) return p.entry; return null }\n"
               "    AppLabel { anchors.centerIn: parent; text: parent.row ? String(parent.row.id).charAt(0) : ''; color: AppColor.onPrimary; font.bold: true } } }\n"
               "  EntryListModel { id: currencies; entries: [ { id: 'USD', name: 'US Dollar', subtitle: 'United States' },\n"
               "             { id: 'NGN', name: 'Nigerian Naira', subtitle: 'Nigeria' },\n"
               "             { id: 'GHS', name: 'Ghanaian Cedi', subtitle: 'Ghana' },\n"
               "             { id: 'KES', name: 'Kenyan Shilling', subtitle: 'Kenya' },\n"
               "             { id: 'EUR', name: 'Euro' } ] }\n"
               "  SearchableDropdownField {\n"
               "    x: 24; y: 24; width: Math.min(parent.width - 48, 420)\n"
               "    label: 'Currency'; hint: 'Choose a currency'; value: 'NGN'; model: currencies; leading: badge\n"
               "  }\n"
               "  SearchableDropdownField {\n"
               "    x: 24; y: 120; width: Math.min(parent.width - 48, 420)\n"
               "    label: 'Supplier'; hint: 'Choose a supplier'; items: []\n"
               "  }\n"
               "  SearchableBottomSheet { id: sheet; label: 'Currency'; model: currencies; leading: badge; selectedId: 'NGN' }\n"
               "  Timer { interval: 100; running: %1; onTriggered: sheet.open() }\n"
               "}\n")
        .arg(open ? QStringLiteral("true") : QStringLiteral("false"));
}

// The splash, the sign-in page and its two-factor dialog, the sync
// indicator in its states and the soft update dialog.
QList<GalleryCase> startCases()
{
    return QList<GalleryCase>{
        {"/splash", {}, {450, 800}, answerVersionCurrent, {}, 1800},
        {"/update-required", {}, {450, 800},
         [](FakeBackend& b) {
             b.on("GET", "/api/health/app-version", 200,
                  "{\"min_required_version\":\"9.0.0\",\"force_update_enabled\":true}");
         },
         loadVersionPolicy, 600},
        {"/login", {}, {1200, 800}, {}, {}, 600},
        {"/login", {}, {450, 800}, {}, {}, 600, "login-narrow"},
        {"/login", {}, {1200, 800},
         [](FakeBackend& b) { b.on("POST", "/api/auth/login", 200, "{\"status\":\"2fa_required\",\"temp_token\":\"t\"}"); },
         openTwoFactorDialog, 1800, "login-two-factor"},
        // The sync indicator of the business app bar in its states.
        {{}, {}, {320, 56}, {}, syncState({false, 1.0, {}}, {false, 1.0, {}}, {false, 1.0, {}}), 300,
         "sync-status-idle", kSyncStatusBar},
        {{}, {}, {320, 56}, {}, syncState({true, 0.5, "Syncing from server..."}, {false, 1.0, {}}, {false, 1.0, {}}), 300,
         "sync-status-pulling", kSyncStatusBar},
        {{}, {}, {320, 56}, {}, syncState({false, 1.0, {}}, {true, 0.0, "Syncing customers..."}, {false, 1.0, {}}), 300,
         "sync-status-customers", kSyncStatusBar},
        {{}, {}, {320, 56}, {},
         syncState({true, 0.5, "Syncing from server..."}, {false, 1.0, {}}, {true, 0.0, "Uploading media..."}), 300,
         "sync-status-media", kSyncStatusBar},
        // A failed run is not shown once nothing is busy.
        {{}, {}, {320, 56}, {},
         syncState({false, 1.0, {}}, {false, 1.0, "Customer sync failed"}, {false, 1.0, "Media sync failed"}), 300,
         "sync-status-failure", kSyncStatusBar},
        // A refused change waits in the queue.
        {{}, {}, {320, 56}, {}, {}, 300, "sync-status-incomplete", kSyncStatusIncomplete},
        // Changes of the session not sent yet, and a push sending them.
        {{}, {}, {320, 56}, {}, {}, 300, "sync-status-waiting", syncStatusQueued(false)},
        {{}, {}, {320, 56}, {}, {}, 300, "sync-status-pushing", syncStatusQueued(true)},
        {"/splash", {}, {1200, 800},
         [](FakeBackend& b) {
             b.on("GET", "/api/health/app-version", 200,
                  "{\"latest_version\":\"9.0.0\",\"soft_update_enabled\":true}");
         },
         openSoftUpdateDialog, 1500, "soft-update-dialog"},
    };
}

// The soft update dialog in a narrow window.
QList<GalleryCase> softUpdateNarrowCases()
{
    return QList<GalleryCase>{
        {"/splash", {}, {450, 800},
         [](FakeBackend& b) {
             b.on("GET", "/api/health/app-version", 200,
                  "{\"latest_version\":\"9.0.0\",\"soft_update_enabled\":true}");
         },
         openSoftUpdateDialog, 1500, "soft-update-dialog-narrow"},
    };
}

// Registration, the forgotten password, onboarding and the searchable picker.
QList<GalleryCase> signUpCases()
{
    return QList<GalleryCase>{
        {"/register", {}, {1200, 800}, {}, fillRegistration, 800},
        {"/register", {}, {450, 800}, {}, fillRegistration, 800, "register-narrow"},
        {"/register", {}, {1200, 800}, {}, openDialCodeDialog, 1500, "register-dial-code"},
        {"/register", {}, {450, 800}, {}, openDialCodeDialog, 1500, "register-dial-code-narrow"},
        {"/forgot-password", {}, {1200, 800}, {}, {}, 600},
        {"/forgot-password", {}, {450, 800}, {}, {}, 600, "forgot-password-narrow"},
        {"/onboarding", {}, {1200, 800}, {}, {}, 900},
        {"/onboarding", {}, {450, 800}, {}, {}, 900, "onboarding-narrow"},
        {"/onboarding", {}, {1200, 800}, {}, {}, 900, "onboarding-last", {}, {}, {}, onboardingOnLastSlide},
        {"/onboarding", {}, {450, 800}, {}, {}, 900, "onboarding-last-narrow", {}, {}, {}, onboardingOnLastSlide},
        // The searchable picker: the fields, and the sheet open.
        {{}, {}, {450, 800}, {}, {}, 400, "searchable-picker", searchablePicker(false)},
        {{}, {}, {450, 800}, {}, {}, 800, "searchable-picker-sheet-narrow", searchablePicker(true)},
        {{}, {}, {1200, 800}, {}, {}, 800, "searchable-picker-sheet", searchablePicker(true)},
    };
}
