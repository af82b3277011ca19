// The Staff and Locations tabs of the business settings page and their
// dialogs, in the running shell against the fake backend and a real
// database: the cards' states, the role presets of the staff dialog, an
// invitation and a removal from the screen, the location cards with the
// backend's records, and the location form adding and editing.
#include <QGuiApplication>
#include <QUuid>
#include <QtTest>

#include "../../sync/sync_fixture.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "generated_pictures.h"
#include "jwt.h"
#include "my_app.h"
#include "page_harness.h"
#include "accessibility_checks.h"

using namespace Qt::StringLiterals;

namespace {
// Turns every single quote into a double quote, so JSON bodies can be written inside C string
// literals without escaping. For example, "{'status':'success'}" becomes {"status":"success"}. A
// body that needs a literal apostrophe cannot be written this way.
QByteArray J(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}
// Fixed UTC base time for inserted rows. Staff and location rows add whole minutes to it, so
// minutes 1, 2 and 3 give 09:01, 09:02 and 09:03. That fixed order is what the card-order checks
// rely on.
const QDateTime kStamp = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
} // namespace

// Each private slot is one Qt Test case, bracketed by init and cleanup. Every test therefore gets
// a fresh fixture, window and registered controller.
class TestStaffLocationsTabs : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Registered in init, and reached by the QML pages through Services.find. It is set back to
    // null in cleanup after the registry is cleared, so it is only valid inside a test.
    BusinessSettingsController* settings = nullptr;
    // Harness owning the test window. It is opened anew in init and released in cleanup before the
    // registry is cleared.
    std::unique_ptr<PageHarness> h;

    // Lookup by object name; a missing item gives null, which tests use for both presence and
    // absence checks.
    QQuickItem* item(const QString& name) { return h->findItem(name); }
    // Looks dialogs up as plain objects; tests compare the result with nullptr to tell an open
    // dialog from a closed one.
    QObject* dialog(const QString& name) { return h->findObject(name); }
    QString textOf(QQuickItem* parent, const QString& name)
    {
        // findChild searches the whole subtree, so a name nested deep inside the card is still
        // found; a null parent gives null here.
        auto* child = parent ? parent->findChild<QQuickItem*>(name) : nullptr;
        // A missing child yields "<missing NAME>" rather than an empty string. A failing QCOMPARE
        // then names the absent item instead of showing a blank.
        return child ? child->property("text").toString() : u"<missing "_s + name + u">"_s;
    }
    bool visibleIn(QQuickItem* parent, const QString& name)
    {
        auto* child = parent ? parent->findChild<QQuickItem*>(name) : nullptr;
        // False both when the child is absent and when it is hidden. A negative check therefore
        // also passes for an item that was never created.
        return child && child->isVisible();
    }
    void openTab(const QString& route, const QString& tabName)
    {
        // Replaces the whole page stack with the tab's route.
        Navigator::instance()->replaceAll(route);
        // Waits up to ten seconds for the tab's root item, then for the harness to report idle.
        // This keeps later clicks from landing while the page is still being shown.
        QTRY_VERIFY_WITH_TIMEOUT(item(tabName) != nullptr, 10000);
        QVERIFY(h->waitIdle());
    }
    void addStaff(const QString& id, const QString& role, const QString& permissions,
                  std::optional<QString> name, const QString& invite, bool active, int minutes)
    {
        // Both the created and updated stamps are kStamp plus the given minutes. The minutes
        // therefore decide the card order: 1 comes before 2.
        const QDateTime at = kStamp.addSecs(minutes * 60);
        // Rows belong to business b-1, the business in the token set in init; the user id is "u-"
        // plus the row id.
        StaffCompanion row = StaffCompanion::insert(id, u"u-"_s + id, u"b-1"_s, role, permissions, at, at);
        // A nullopt name leaves the member unnamed, which the cards and dialogs show with a
        // fallback label.
        row.userName = name;
        row.userEmail = std::optional<QString>(id + u"@example.com"_s);
        row.inviteStatus = invite;
        row.isActive = active;
        // awaitTask blocks until the insert has finished, so the row exists before the caller goes
        // on.
        awaitTask(f.db->insert(f.db->staff(), row));
    }
    // The checked permission boxes of the open staff dialog, in key order.
    QStringList ticked()
    {
        QStringList keys;
        // Walks permissionKeys in its own order, not the order the boxes were ticked. The result
        // can therefore differ from the order the dialog sends.
        for (const QString& key : StaffLocationsController::permissionKeys()) {
            QQuickItem* box = item(u"permission_"_s + key);
            // A box that does not exist is skipped instead of failing the check.
            if (box && box->property("checked").toBool())
                keys << key;
        }
        return keys;
    }
    // The message is gone, its fade-out (which still takes clicks) too.
    void dismissSnackbar()
    {
        Snackbar::instance()->dismiss();
        // The item is looked up twice on each poll because it may already be destroyed; either
        // gone or hidden counts as dismissed.
        QTRY_VERIFY_WITH_TIMEOUT(!item(u"snackbar"_s) || !item(u"snackbar"_s)->isVisible(), 10000);
    }
    // The first card's ⋮ menu, then its "Remove Staff".
    void pressRemoveOnFirstCard()
    {
        // Always targets the first card, that is, the earliest-created member.
        QQuickItem* card = item(u"staffCard0"_s);
        QVERIFY(card);
        // The menu entries are looked up inside this card, so another card's entries cannot be
        // picked by mistake.
        QVERIFY(h->click(card->findChild<QQuickItem*>(u"staffMenuButton_0"_s)));
        QQuickItem* remove = card->findChild<QQuickItem*>(u"staffRemove"_s);
        QVERIFY(remove);
        // The entry is waited for until visible, since the menu opens after the click returns.
        QTRY_VERIFY_WITH_TIMEOUT(remove->isVisible(), 10000);
        // A failing QVERIFY in this helper only returns from the helper. Callers must check
        // QTest::currentTestFailed themselves.
        QVERIFY(h->click(remove));
    }
    void chooseRole(int index)
    {
        QQuickItem* picker = item(u"staffRolePicker"_s);
        QVERIFY(picker);
        // Emits the picker's activated signal with the index, as a choice from the list would,
        // without opening its popup. The tests treat index 0 as Admin and 1 as Cashier. The
        // invokeMethod result is not checked.
        QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, index));
    }

private slots:
    void initTestCase()
    {
        const QUrl staff = PageHarness::qmlPage(
            "import QtQuick\nimport Vendrova 1.0\nimport \"qrc:/activities/business/settings\"\n"
            "StaffManagementTab { controller: Services.find(\"BusinessSettingsController\").staff }\n",
            u"StaffTab.qml"_s);
        const QUrl locations = PageHarness::qmlPage(
            "import QtQuick\nimport Vendrova 1.0\nimport \"qrc:/activities/business/settings\"\n"
            "StoreLocationsTab { controller: Services.find(\"BusinessSettingsController\").staff }\n",
            u"LocationsTab.qml"_s);
        // Registers /base as the plain start route, plus the two tab routes with a fade. This runs
        // once for the whole test case.
        PageHarness::standInRoutes({u"/base"_s}, {{u"/staff-tab"_s, {staff, Navigator::Fade, {}}},
                                                  {u"/locations-tab"_s, {locations, Navigator::Fade, {}}}});
    }
    void init()
    {
        // The fixture is set up before anything that reads its backend or database.
        f.setUp(false);
        // Map tiles come from the fake backend too.
        GeneratedPictures::serve(*f.backend);
        // The tile host and the API and geo hosts are pointed at the fake backend before the
        // installation settings are reloaded.
        qputenv("VENDROVA_TILE_HOST", f.backend->origin().toUtf8());
        PageHarness::useBackend(*f.backend, PageHarness::ApiHost | PageHarness::GeoHost);
        InstallationSettings::reload();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // A token for user u-1 of business b-1 with role ADMIN, expiring an hour after now so it
        // cannot lapse during a test.
        SessionManager::setAuth(
            makeJwt({{"sub", "u-1"}, {"exp", double(now + 3600)}, {"business_id", "b-1"}, {"role", "ADMIN"}}));
        // The navigator is reset before the harness opens at /base, so no route from an earlier
        // test is left on the stack.
        Navigator::instance()->resetForTests();
        h = PageHarness::open({1000, 800}, u"/base"_s);
        QVERIFY(h);
        // The controller is registered after the window opens but before any tab route is shown.
        // The pages find it when they are created.
        settings = ServiceRegistry::instance().put(new BusinessSettingsController(nullptr, f.db));
        // Streams are bound before any test inserts rows, so rows written later through addStaff
        // reach the cards.
        settings->staff()->_bindStreams();
        // Clears any message left over, so an old snackbar text cannot satisfy this test's message
        // checks.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // Returns to /base first so the tabs and their dialogs close while the controller still
        // exists.
        Navigator::instance()->replaceAll(u"/base"_s);
        // qFail is used instead of QVERIFY so the failure is recorded, and the remaining teardown
        // still runs.
        if (!h->waitIdle())
            QTest::qFail("the page stack did not stand still after the test", __FILE__, __LINE__);
        // The window goes before the registered controller, and the fixture with its database goes
        // last.
        h.reset();
        ServiceRegistry::instance().reset();
        settings = nullptr;
        f.tearDown();
    }

    // The empty state, then one card per member in the order they joined,
    // each showing its invitation and account state.
    void staffCards()
    {
        openTab(u"/staff-tab"_s, u"staffManagementTab"_s);
        // With no rows yet, only the empty state shows.
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffEmpty"_s) && item(u"staffEmpty"_s)->isVisible(), 10000);
        // Three members created at minutes 1, 2 and 3, so they appear as cards 0, 1 and 2 in that
        // order.
        addStaff(u"a"_s, u"CASHIER"_s, u"[\"pos\",\"sales_rep_tools\"]"_s, u"ada lovelace"_s, u"ACCEPTED"_s, false, 1);
        // A permissions value that is not a JSON list; card 1 is later checked to show no
        // permission chips for it.
        addStaff(u"b"_s, u"OWNER"_s, u"broken"_s, std::nullopt, u"PENDING"_s, false, 2);
        addStaff(u"c"_s, u"ADMIN"_s, u"[]"_s, u"Chidi"_s, u"REJECTED"_s, true, 3);
        // Waiting for the third card means all three rows have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffCard2"_s) != nullptr, 10000);
        QVERIFY(!item(u"staffEmpty"_s)->isVisible());

        QQuickItem* accepted = item(u"staffCard0"_s);
        QCOMPARE(textOf(accepted, u"staffName"_s), u"ada lovelace"_s);
        // A known role is shown as a label, CASHIER as "Cashier". OWNER on card 1 is shown as
        // stored.
        QCOMPARE(textOf(accepted, u"roleChip"_s), u"Cashier"_s);
        QCOMPARE(textOf(accepted, u"inviteChip"_s), u"Invite: Accepted"_s);
        // An accepted invitation on an inactive account reads "Suspended". The pending, inactive
        // card below reads "Inactive" instead.
        QCOMPARE(textOf(accepted, u"accountChip"_s), u"Suspended"_s);
        QVERIFY(visibleIn(accepted, u"permissionChips"_s));
        // A key's underscores become spaces and it is shown in capitals. The search covers the
        // whole window, not only this card.
        QVERIFY(h->findByText(u"SALES REP TOOLS"_s));

        QQuickItem* pending = item(u"staffCard1"_s);
        QCOMPARE(textOf(pending, u"staffName"_s), u"Staff Member"_s);
        // The initial of the fallback label, "S", stands in for the missing name.
        QVERIFY(h->findByText(u"S"_s));
        QCOMPARE(textOf(pending, u"roleChip"_s), u"OWNER"_s);
        QCOMPARE(textOf(pending, u"inviteChip"_s), u"Invite: Pending"_s);
        QCOMPARE(textOf(pending, u"accountChip"_s), u"Inactive"_s);
        QVERIFY(!visibleIn(pending, u"permissionChips"_s));

        QQuickItem* rejected = item(u"staffCard2"_s);
        QCOMPARE(textOf(rejected, u"inviteChip"_s), u"Invite: Rejected"_s);
        QCOMPARE(textOf(rejected, u"accountChip"_s), u"Active"_s);

        // The menu offers the resend only for a pending or refused
        // invitation.
        QVERIFY(h->click(accepted->findChild<QQuickItem*>(u"staffMenuButton_0"_s)));
        // The edit entry becoming visible shows the menu has opened.
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffEdit"_s) && item(u"staffEdit"_s)->isVisible(), 10000);
        // The resend entry exists but stays hidden for an accepted invitation.
        QVERIFY(!item(u"staffResend"_s)->isVisible());
        h->pressKey(Qt::Key_Escape);
        // Waits for the menu to close so it does not linger into cleanup.
        QTRY_VERIFY_WITH_TIMEOUT(!item(u"staffEdit"_s) || !item(u"staffEdit"_s)->isVisible(), 10000);
    }

    // "Add Staff": starts as CASHIER with its preset; a role sets its
    // preset, a box joins the end of the list; "Add" sends the invitation,
    // closes the dialog and says so.
    void inviteFromTheScreen()
    {
        // The fake backend answers the invitation with 201 and a success body.
        f.backend->on("POST", "/api/staff", 201, J("{'status':'success'}"));
        openTab(u"/staff-tab"_s, u"staffManagementTab"_s);
        QVERIFY(h->click(item(u"addStaffButton"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"addStaffDialog"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        // Cashier's preset, listed in key order by ticked().
        QCOMPARE(ticked(), (QStringList{"pos", "quotes"}));
        chooseRole(0);   // Admin
        // Admin ticks every permission key.
        QCOMPARE(ticked(), StaffLocationsController::permissionKeys());
        QVERIFY(h->click(item(u"permission_pos"_s)));   // cleared
        // Going back to Cashier restores exactly its preset, dropping the manual untick of pos.
        chooseRole(1);   // Cashier again: exactly its preset
        QCOMPARE(ticked(), (QStringList{"pos", "quotes"}));
        QVERIFY(h->click(item(u"permission_pos"_s)));
        // Unticking and reticking pos moves it to the end of the selection. With settings added
        // next, the order sent becomes quotes, pos, settings, as the body checked below shows.
        QVERIFY(h->click(item(u"permission_pos"_s)));   // back, at the end
        QVERIFY(h->click(item(u"permission_settings"_s)));

        // An invalid address: the red bar, nothing sent, still open.
        QVERIFY(h->typeText(item(u"staffEmailInput"_s), u"nobody"_s));
        QVERIFY(h->click(item(u"staffSubmit"_s)));
        // The address is checked in the dialog before anything is sent; the count of zero POSTs
        // confirms no request went out.
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), u"Please enter a valid email address."_s, 10000);
        QVERIFY(dialog(u"addStaffDialog"_s));
        QCOMPARE(f.backend->count("POST", "/api/staff"), 0);

        // The snackbar is dismissed first because its fading message still takes clicks over the
        // dialog.
        dismissSnackbar();
        // Selects the old text so the new address replaces "nobody" rather than being appended to
        // it.
        QMetaObject::invokeMethod(item(u"staffEmailInput"_s), "selectAll");
        QVERIFY(h->typeText(item(u"staffEmailInput"_s), u"ngozi@example.com"_s));
        QVERIFY(h->click(item(u"staffSubmit"_s)));
        // The dialog closes only after the backend accepted the invitation.
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"addStaffDialog"_s) == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->title(), u"Success"_s);
        QCOMPARE(Snackbar::instance()->message(), u"Staff member added successfully"_s);
        const auto posts = f.backend->requestsTo("POST", "/api/staff");
        QCOMPARE(posts.size(), 1);
        // The invitation carries the id made for it before it was sent.
        Json sent = Json::parse(posts.first().body.toStdString());
        // The id must parse as a UUID. It is made before sending and differs on every run, so it
        // is removed before comparing.
        QVERIFY(!QUuid::fromString(QString::fromStdString(sent["id"].get<std::string>())).isNull());
        sent.erase("id");
        // The whole remaining body is compared, so an extra or missing field would fail the test.
        // The permissions keep their selection order, not key order.
        QCOMPARE(sent,
                 Json::parse(R"({"user_email":"ngozi@example.com","role":"CASHIER","permissions":["quotes","pos","settings"]})"));
    }

    // A refused invitation keeps the dialog open with the backend's
    // message.
    void inviteRefusedStaysOpen()
    {
        // The backend refuses with 409 and a message of its own.
        f.backend->on("POST", "/api/staff", 409, J("{'status':'error','message':'Already a member'}"));
        openTab(u"/staff-tab"_s, u"staffManagementTab"_s);
        QVERIFY(h->click(item(u"addStaffButton"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"addStaffDialog"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        QVERIFY(h->typeText(item(u"staffEmailInput"_s), u"ngozi@example.com"_s));
        QVERIFY(h->click(item(u"staffSubmit"_s)));
        // The snackbar shows the backend's message text, not a fixed one.
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), u"Already a member"_s, 10000);
        // The submit button is waited on until it is enabled again, so the dialog can be retried
        // after the refusal.
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffSubmit"_s)->isEnabled(), 10000);
        QVERIFY(dialog(u"addStaffDialog"_s));
        // A refused invitation leaves nothing in the fixture's queue.
        QVERIFY(f.queue().isEmpty());
    }

    // The card's menu button is named after its member (or "Staff Member")
    // and reached with Tab; Space opens the menu, the arrows walk it,
    // Escape closes it with the focus back on the button, and Enter on an
    // entry does what a click does. No icon's name is read on the tab.
    void staffMenuByKeyboard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("named") << u"Ada Obi"_s << u"More actions for Ada Obi"_s;
        // An empty name becomes nullopt in the test, so the button falls back to "Staff Member".
        QTest::newRow("no name") << QString() << u"More actions for Staff Member"_s;
    }
    void staffMenuByKeyboard()
    {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        addStaff(u"a"_s, u"SALES_REP"_s, u"[\"salesrep\"]"_s,
                 name.isEmpty() ? std::nullopt : std::optional<QString>(name), u"ACCEPTED"_s, true, 1);
        openTab(u"/staff-tab"_s, u"staffManagementTab"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffCard0"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        QQuickItem* button = item(u"staffMenuButton_0"_s);
        QVERIFY(button);
        // Accessibility is switched on before the interface is queried.
        a11y::listen();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), spoken);
        // The names of any icons read out in the window; the list is printed if the check fails.
        const QStringList icons = a11y::iconNamesRead(h->window());
        QVERIFY2(icons.isEmpty(), qPrintable(icons.join(u", "_s)));

        bool reached = false;
        // Up to 20 Tab presses until the button takes focus. The bound makes the test fail, rather
        // than loop forever, if focus never gets there.
        for (int i = 0; i < 20 && !reached; ++i) {
            QTest::keyClick(h->window(), Qt::Key_Tab);
            reached = button->hasActiveFocus();
        }
        QVERIFY(reached);
        QTest::keyClick(h->window(), Qt::Key_Space);
        // The menu is a child of its own card, named with the card's index.
        QObject* menu = item(u"staffCard0"_s)->findChild<QObject*>(u"staffMenu_0"_s);
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), 10000);
        QTest::keyClick(h->window(), Qt::Key_Down);
        // The first Down press highlights the edit entry, the menu's first entry.
        QTRY_VERIFY(item(u"staffEdit"_s)->property("highlighted").toBool());
        QTest::keyClick(h->window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), 10000);
        // After Escape, focus must return to the menu button, not stay in the closed menu.
        QTRY_VERIFY(button->hasActiveFocus());

        // Return on the focused button opens the menu just as Space did.
        QTest::keyClick(h->window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), 10000);
        QTest::keyClick(h->window(), Qt::Key_Down);
        QTRY_VERIFY(item(u"staffEdit"_s)->property("highlighted").toBool());
        // Return on the highlighted entry opens the edit dialog, as a click would.
        QTest::keyClick(h->window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"editStaffDialog"_s) != nullptr, 10000);
        // Merely opening the edit dialog queues nothing.
        QVERIFY(f.queue().isEmpty());
    }

    // Edit: the member's role and boxes; removal names the member (or
    // "this staff member") and takes the card away.
    void editAndRemoveFromTheScreen()
    {
        // An unnamed, active sales rep with a single stored permission.
        addStaff(u"a"_s, u"SALES_REP"_s, u"[\"salesrep\"]"_s, std::nullopt, u"ACCEPTED"_s, true, 1);
        openTab(u"/staff-tab"_s, u"staffManagementTab"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffCard0"_s) != nullptr, 10000);
        QVERIFY(h->click(item(u"staffMenuButton_0"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffEdit"_s) && item(u"staffEdit"_s)->isVisible(), 10000);
        QVERIFY(h->click(item(u"staffEdit"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"editStaffDialog"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        // The edit dialog ticks exactly the stored permissions.
        QCOMPARE(ticked(), QStringList{u"salesrep"_s});
        QCOMPARE(item(u"staffEmailReadOnly"_s)->property("text").toString(), u"a@example.com"_s);
        QVERIFY(item(u"staffActiveSwitch"_s)->property("checked").toBool());
        // Turns the account off; submitting then makes the card read "Suspended" (accepted
        // invitation, inactive account).
        QVERIFY(h->click(item(u"staffActiveSwitch"_s)));
        QVERIFY(h->click(item(u"staffSubmit"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"editStaffDialog"_s) == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->message(), u"Staff member updated successfully"_s);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(item(u"staffCard0"_s), u"accountChip"_s), u"Suspended"_s, 10000);

        // The card is built again for the changed row: its own menu (the
        // message over the top of the window is gone first).
        dismissSnackbar();
        QVERIFY(h->waitIdle());
        pressRemoveOnFirstCard();
        // The helper's own failure only left the helper, so the test stops here itself.
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"removeStaffDialog"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        // With no name stored, the message says "this staff member" in place of a name.
        QCOMPARE(item(u"confirmMessage"_s)->property("text").toString(),
                 u"Are you sure you want to remove this staff member? This will soft-delete their staff row."_s);
        QVERIFY(h->click(item(u"confirmRemove"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"removeStaffDialog"_s) == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->message(), u"Staff member removed successfully"_s);
        // Removing the only member brings back the empty state.
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffEmpty"_s) && item(u"staffEmpty"_s)->isVisible(), 10000);
        const auto queue = f.queue();
        // Two entries were queued, one after the edit and one after the removal, with the removal
        // last.
        QCOMPARE(queue.size(), 2);
        QCOMPARE(queue.last().action, u"DELETE"_s);
    }

    // A business keeps at least one active admin: a new store's only admin
    // (the signed-in user) cannot be removed, nor made another role or
    // suspended, and is told why; with a second active admin they can. A
    // suspended admin does not count.
    void lastAdminIsKept_data()
    {
        QTest::addColumn<QString>("otherRole");
        QTest::addColumn<bool>("otherActive");
        QTest::addColumn<bool>("refused");
        // The member's role is empty here, so only the one admin is inserted and otherActive plays
        // no part.
        QTest::newRow("only admin") << QString() << false << true;
        // An active member who is not an admin does not count toward the admins.
        QTest::newRow("beside a cashier") << u"CASHIER"_s << true << true;
        // An inactive admin does not count either.
        QTest::newRow("beside a suspended admin") << u"ADMIN"_s << false << true;
        // Only a second active admin lets the removal go through.
        QTest::newRow("beside another admin") << u"ADMIN"_s << true << false;
    }
    void lastAdminIsKept()
    {
        QFETCH(QString, otherRole);
        QFETCH(bool, otherActive);
        QFETCH(bool, refused);
        // The admin is created at minute 1, so it is card 0, the card pressRemoveOnFirstCard acts
        // on.
        addStaff(u"me"_s, u"ADMIN"_s, u"[\"admin\"]"_s, u"Ada Obi"_s, u"ACCEPTED"_s, true, 1);
        if (!otherRole.isEmpty())
            addStaff(u"other"_s, otherRole, u"[]"_s, u"Bola Ade"_s, u"ACCEPTED"_s, otherActive, 2);
        openTab(u"/staff-tab"_s, u"staffManagementTab"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"staffCard0"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        pressRemoveOnFirstCard();
        if (QTest::currentTestFailed())
            return;
        QQuickItem* card = item(u"staffCard0"_s);
        const QString reason =
            u"Ada Obi is the business's only admin, and a business needs at least one. Make another member an admin first."_s;
        if (refused) {
            // The refusal comes as a snackbar instead of opening the confirmation dialog.
            QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), reason, 10000);
            QVERIFY(h->waitIdle());
            // waitIdle first, so a dialog that opens late would still be caught by this check.
            QCOMPARE(dialog(u"removeStaffDialog"_s), nullptr);

            // Nor through the edit form: another role, or suspended.
            dismissSnackbar();
            QVERIFY(h->click(card->findChild<QQuickItem*>(u"staffMenuButton_0"_s)));
            QTRY_VERIFY_WITH_TIMEOUT(item(u"staffEdit"_s) && item(u"staffEdit"_s)->isVisible(), 10000);
            QVERIFY(h->click(item(u"staffEdit"_s)));
            QTRY_VERIFY_WITH_TIMEOUT(dialog(u"editStaffDialog"_s) != nullptr, 10000);
            QVERIFY(h->waitIdle());
            // Switching the account off and saving must be refused with the same reason, leaving
            // the dialog open and nothing queued.
            QVERIFY(h->click(item(u"staffActiveSwitch"_s)));
            QVERIFY(h->click(item(u"staffSubmit"_s)));
            QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), reason, 10000);
            QVERIFY(dialog(u"editStaffDialog"_s) != nullptr);
            QVERIFY(f.queue().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"removeStaffDialog"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(item(u"confirmRemove"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"removeStaffDialog"_s) == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->message(), u"Staff member removed successfully"_s);
        // When the removal is allowed, exactly one entry is queued, and it is the delete.
        QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 1, 10000);
        QCOMPARE(f.queue().first().action, u"DELETE"_s);
    }

    // The staff and location cards stand in the same centred column as the
    // settings' other tabs (at most 760 wide), "Add" at its right edge; on a
    // narrow window the column spans the window less its margins.
    void cardsInACentredColumn_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("cardWidth");
        QTest::newRow("staff, wide") << u"staff"_s << 1400 << qreal(760);
        // On a 420-wide window the card is 388 wide. Being centred, that leaves 16 on each side.
        QTest::newRow("staff, narrow") << u"staff"_s << 420 << qreal(420 - 32);
        QTest::newRow("locations, wide") << u"locations"_s << 1400 << qreal(760);
        QTest::newRow("locations, narrow") << u"locations"_s << 420 << qreal(420 - 32);
    }
    void cardsInACentredColumn()
    {
        QFETCH(QString, tab);
        QFETCH(int, width);
        QFETCH(qreal, cardWidth);
        h->window()->resize(width, 800);
        // Waits until the window reports the new width before anything is measured.
        QTRY_COMPARE(h->window()->width(), width);
        QString card, add;
        if (tab == u"staff"_s) {
            addStaff(u"a"_s, u"CASHIER"_s, u"[\"pos\"]"_s, u"Ada"_s, u"ACCEPTED"_s, true, 1);
            openTab(u"/staff-tab"_s, u"staffManagementTab"_s);
            card = u"staffCard0"_s;
            add = u"addStaffButton"_s;
        } else {
            const QDateTime at = kStamp.addSecs(60);
            awaitTask(f.db->insert(f.db->locations(), LocationsCompanion::insert(u"l1"_s, u"b-1"_s, u"Ikeja Branch"_s, at, at)));
            // Locations reach the tab only through fetchLocations, so it is awaited before the tab
            // opens.
            awaitTask(settings->staff()->fetchLocations());
            openTab(u"/locations-tab"_s, u"storeLocationsTab"_s);
            card = u"locationCard0"_s;
            add = u"addLocationButton"_s;
        }
        QTRY_VERIFY_WITH_TIMEOUT(item(card) != nullptr, 10000);
        // Maps the item's own rectangle into window coordinates, so cards and buttons nested at
        // different depths can be compared.
        const auto sceneRect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
        const QRectF box = sceneRect(item(card));
        // Polled because the layout may settle after the card appears.
        QTRY_COMPARE(item(card)->width(), cardWidth);
        // The card's centre is at half the window width, for example 210 on a 420-wide window.
        QCOMPARE(box.center().x(), width / 2.0);
        // The Add button's right edge lines up with the card's, within one pixel.
        QVERIFY(qAbs(sceneRect(item(add)).right() - box.right()) < 1);
    }

    // The cards: the badge and the place line come from the backend's
    // record; a location without one shows neither.
    void locationCards()
    {
        // The backend returns a record only for l1. It has the default flag but not the primary
        // one, and a state made only of spaces.
        f.backend->on("GET", "/api/locations", 200,
                      J("{'status':'success','data':[{'id':'l1','is_primary':false,'is_default':true,"
                        "'city':'Ikeja','state':'  ','country':'Nigeria'}]}"));
        for (const auto& [id, name, minutes] : {std::tuple{"l1", "Ikeja Branch", 1}, std::tuple{"l2", "Warehouse", 2}}) {
            const QDateTime at = kStamp.addSecs(minutes * 60);
            LocationsCompanion row = LocationsCompanion::insert(QString::fromLatin1(id), u"b-1"_s,
                                                                QString::fromLatin1(name), at, at);
            // Location l1 (minute 1) gets an address and a phone. Location l2 gets empty strings,
            // which the card hides.
            row.address = std::optional<QString>(minutes == 1 ? u"4 Allen Avenue"_s : QString());
            row.phone = std::optional<QString>(minutes == 1 ? u"0803"_s : QString());
            awaitTask(f.db->insert(f.db->locations(), row));
        }
        awaitTask(settings->staff()->fetchLocations());
        openTab(u"/locations-tab"_s, u"storeLocationsTab"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"locationCard1"_s) != nullptr, 10000);
        QQuickItem* main = item(u"locationCard0"_s);
        QCOMPARE(textOf(main, u"locationName"_s), u"Ikeja Branch"_s);
        // The badge shows for a record marked default even though it is not primary.
        QVERIFY(visibleIn(main, u"mainBranchBadge"_s));
        QVERIFY(visibleIn(main, u"locationPlace"_s));
        // The blank state is left out of the place line, giving "Ikeja, Nigeria".
        QVERIFY(h->findByText(u"Ikeja, Nigeria"_s));
        QVERIFY(visibleIn(main, u"locationAddress"_s));
        QVERIFY(visibleIn(main, u"locationPhone"_s));
        QQuickItem* other = item(u"locationCard1"_s);
        // Location l2 has no backend record, so it shows neither the badge nor the place line.
        QVERIFY(!visibleIn(other, u"mainBranchBadge"_s));
        QVERIFY(!visibleIn(other, u"locationPlace"_s));
        QVERIFY(!visibleIn(other, u"locationAddress"_s));
        QVERIFY(!visibleIn(other, u"locationPhone"_s));
        // The empty-state item exists but is hidden once there are cards.
        QVERIFY(!item(u"locationsEmpty"_s)->isVisible());
        // The icon buttons carry their names.
        QVERIFY(h->findByAccessibleName(u"Edit location"_s));
        QVERIFY(h->findByAccessibleName(u"Remove location"_s));
    }

    // The form adds a location (backend first) and closes; it edits one
    // with the backend's record preselected; a removal accepted by the
    // backend takes the card away without queueing anything.
    void locationFormFromTheScreen()
    {
        // Each geo list has a single entry, so the country picker has only one choice to settle
        // on.
        f.backend->on("GET", "/api/geo/countries", 200,
                      J("{'status':'success','data':[{'id':161,'name':'Nigeria','iso2':'NG'}]}"));
        f.backend->on("GET", "/api/geo/states", 200, J("{'status':'success','data':[{'id':306,'name':'Lagos'}]}"));
        f.backend->on("GET", "/api/geo/cities", 200, J("{'status':'success','data':[{'id':76754,'name':'Ikeja'}]}"));
        // Adding goes to the backend; the 201 reply lets the dialog close.
        f.backend->on("POST", "/api/locations", 201, J("{'status':'success'}"));
        openTab(u"/locations-tab"_s, u"storeLocationsTab"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"locationsEmpty"_s) && item(u"locationsEmpty"_s)->isVisible(), 10000);
        QVERIFY(h->click(item(u"addLocationButton"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"addLocationDialog"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        QCOMPARE(item(u"locationDialogTitle"_s)->property("text").toString(), u"Add Store Location"_s);
        QCOMPARE(item(u"locationSave"_s)->property("text").toString(), u"Save Location"_s);
        QVERIFY(item(u"mainBranchCheck"_s)->property("checked").toBool());   // the first location
        // Polled because the country picker fills only after the country list has been fetched.
        QTRY_COMPARE_WITH_TIMEOUT(item(u"locationCountryPicker"_s)->property("value").toString(), u"Nigeria"_s, 10000);
        // A blank name is refused.
        QVERIFY(h->click(item(u"locationSave"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), u"Location Name is required"_s, 10000);
        QVERIFY(dialog(u"addLocationDialog"_s));
        // The name is typed while the message is still up; the text is checked again after the
        // snackbar is dismissed.
        QVERIFY(h->typeText(item(u"locationNameInput"_s), u"Ikeja Branch"_s));
        dismissSnackbar();   // it lies over the dialog's buttons
        QVERIFY(h->waitIdle());
        QCOMPARE(item(u"locationNameInput"_s)->property("text").toString(), u"Ikeja Branch"_s);
        QVERIFY(h->click(item(u"locationSave"_s)));
        // On timeout, the failure text shows how many POSTs were made and the current snackbar
        // message.
        QTRY_VERIFY2_WITH_TIMEOUT(dialog(u"addLocationDialog"_s) == nullptr,
                                  qPrintable(u"posts %1, message \"%2\""_s
                                                 .arg(f.backend->count("POST", "/api/locations"))
                                                 .arg(Snackbar::instance()->message())),
                                  10000);
        QCOMPARE(Snackbar::instance()->message(), u"Location added successfully"_s);
        const Json body = Json::parse(f.backend->requestsTo("POST", "/api/locations").first().body.toStdString());
        QCOMPARE(body["name"], Json("Ikeja Branch"));
        // The body carries the id the countries list gave for the chosen country.
        QCOMPARE(body["country_id"], Json(161));
        // Adding goes only through the backend, so nothing is queued.
        QVERIFY(f.queue().isEmpty());

        // Editing a stored location with the backend's record.
        const QDateTime at = kStamp;
        // A local row named Yaba. The name shown in the form comes from this row, while city and
        // coordinates come from the backend record below.
        awaitTask(f.db->insert(f.db->locations(), LocationsCompanion::insert(u"l1"_s, u"b-1"_s, u"Yaba"_s, at, at)));
        f.backend->on("GET", "/api/locations", 200,
                      J("{'status':'success','data':[{'id':'l1','is_primary':true,'country_id':161,'country':'Nigeria',"
                        "'state_id':306,'state':'Lagos','city_id':76754,'city':'Ikeja','latitude':6.6,'longitude':3.35}]}"));
        // Fetching again merges the new backend record into what the tab shows.
        awaitTask(settings->staff()->fetchLocations());
        QTRY_VERIFY_WITH_TIMEOUT(item(u"editLocationButton"_s) != nullptr, 10000);
        QVERIFY(h->click(item(u"editLocationButton"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"editLocationDialog"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        QCOMPARE(item(u"locationDialogTitle"_s)->property("text").toString(), u"Edit Store Location"_s);
        QCOMPARE(item(u"locationSave"_s)->property("text").toString(), u"Update Location"_s);
        QCOMPARE(item(u"locationNameInput"_s)->property("text").toString(), u"Yaba"_s);
        QCOMPARE(item(u"locationCityPicker"_s)->property("value").toString(), u"Ikeja"_s);
        // Coordinates are shown with six decimals, so 6.6 reads 6.600000.
        QCOMPARE(item(u"coordinatesLine"_s)->property("text").toString(), u"Lat: 6.600000 | Lng: 3.350000"_s);
        QVERIFY(item(u"coordinatesSet"_s)->isVisible());
        // The main-branch box follows the record's primary flag.
        QVERIFY(item(u"mainBranchCheck"_s)->property("checked").toBool());
        QVERIFY(h->click(item(u"locationCancel"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"editLocationDialog"_s) == nullptr, 10000);
        // Cancel sends no update.
        QCOMPARE(f.backend->count("PUT", "/api/locations/l1"), 0);

        f.backend->on("DELETE", "/api/locations/l1", 200, J("{'status':'success'}"));
        QVERIFY(h->click(item(u"removeLocationButton"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"removeLocationDialog"_s) != nullptr, 10000);
        QVERIFY(h->waitIdle());
        // The message names the location from its local row.
        QCOMPARE(item(u"confirmMessage"_s)->property("text").toString(),
                 u"Are you sure you want to remove Yaba? This will soft-delete their location row."_s);
        QVERIFY(h->click(item(u"confirmRemove"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog(u"removeLocationDialog"_s) == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->message(), u"Location removed successfully"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"locationsEmpty"_s)->isVisible(), 10000);
        // The removal went to the backend directly, so the card is gone and nothing was queued.
        QVERIFY(f.queue().isEmpty());
    }
};

VENDROVA_TEST_MAIN(TestStaffLocationsTabs)

#include "tst_staff_locations_tabs.moc"
