// The searchable picker on a page of the real shell: what the field shows,
// when it opens, the sheet's search over name, subtitle and id, the marked
// choice, choosing and dismissing, and the keyboard.
#include <QGuiApplication>
#include <QtTest>

#include "page_checks.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "page_harness.h"
#include "test_env.h"

using namespace pagecheck;

namespace {
// A page with one field over six entries; the page owns the choice.
const char* kPage = R"QML(
import QtQuick
import Vendrova.Components
Item {
    id: page
    objectName: "pickerPage"
    property string value: ""
    property var reported: []
    property var entries: [
        { id: "NGN", name: "Nigerian Naira", subtitle: "N" },
        { id: "USD", name: "US Dollar", subtitle: "$" },
        { id: "EUR", name: "Euro", subtitle: "Europe" },
        { id: "b-1", name: "École Centrale", subtitle: "12 Rue de Lyon" },
        { id: "b-2", name: "Main Store", subtitle: "+234 803 555" },
        { id: "GHS", name: "Ghana Cedi" }
    ]
    Component {
        id: badge
        Rectangle { objectName: "leadingBadge"; width: 28; height: 28; radius: 14; color: "teal" }
    }
    SearchableDropdownField {
        id: field
        objectName: "picker"
        x: 20; y: 20; width: 300
        label: "Currency"
        hint: "Choose a currency"
        value: page.value
        items: page.entries
        leading: badge
        onChanged: function(id) {
            page.reported = page.reported.concat([id])
            page.value = id
        }
    }
}
)QML";
} // namespace

// Each test starts from init()'s reset app, opens the "/picker" route from initTestCase() in a new
// harness, and reaches the sheet through openSheet() or waitForSheet(); nothing carries over
// between tests but the route table.
class TestSearchableDropdown : public QObject {
    Q_OBJECT
    std::unique_ptr<PageHarness> openPage()
    {
        auto h = std::make_unique<PageHarness>();
        // The 450×800 window size matters: currentChoice() expects the sheet to be 600 high, which
        // is 75 % of these 800. Any failed step (no start, no page item, not idle) gives nullptr,
        // so each test stops at its QVERIFY(h).
        if (!h->start({450, 800}, QStringLiteral("/picker")) || !h->findItem(QStringLiteral("pickerPage"))
            || !h->waitIdle())
            return nullptr;
        // The caller owns the harness; when the unique_ptr goes at the end of the test, the window
        // goes with it.
        return h;
    }

    // The page's root Item holds value, entries and reported; the field reads value through its
    // binding, so setting it here is how a test picks the current choice.
    static QQuickItem* page(PageHarness& h) { return h.findItem(QStringLiteral("pickerPage")); }

    // The result is a QPointer so that a test can wait for isNull() to see the sheet destroyed,
    // not just hidden.
    QPointer<QObject> openSheet(PageHarness& h)
    {
        // The click goes to the "pickerBox" item inside the field, not to the field itself.
        if (!h.click(h.findItem(QStringLiteral("pickerBox"))))
            return nullptr;
        return waitForSheet(h);
    }

    // keyboardOpens() calls this alone, because there Space opens the sheet and no click is made.
    QPointer<QObject> waitForSheet(PageHarness& h) { return h.waitForDialog(QStringLiteral("searchableBottomSheet")); }

    // A failed QVERIFY or QCOMPARE here returns from this helper only; the calling test goes on,
    // and its later checks then fail as well.
    void type(PageHarness& h, const QString& text)
    {
        auto* search = h.findItem(QStringLiteral("searchableSheetSearch"));
        QVERIFY(search);
        // Keys go to the window's focused item, so the search field must hold focus first;
        // otherwise the text lands somewhere else.
        QTRY_VERIFY(search->hasActiveFocus());
        h.typeKeys(text);
        // The field must hold exactly what was typed, with spaces, because trimming is the sheet's
        // job; the "only spaces" row depends on this.
        QCOMPARE(search->property("text").toString(), text);
    }

private slots:
    void initTestCase()
    {
        // The route's page is the kPage QML, loaded under the name PickerPage.qml and shown with a
        // fade; the first argument, left empty, adds nothing else.
        PageHarness::standInRoutes(
            {}, {{QStringLiteral("/picker"), {PageHarness::qmlPage(kPage, QStringLiteral("PickerPage.qml")), Navigator::Fade, {}}}});
    }

    void init()
    {
        // This runs before every test function and every data row, so a value, a report or an open
        // sheet from one row never reaches the next.
        PageHarness::resetApp();
    }

    // The search: trimmed, any letter case, over name, subtitle and id, in
    // the given order; the empty result names the text as typed.
    void search_data()
    {
        // typed is what reaches the search field; listed is filteredIds in order, where an empty
        // list means the no-result message must show.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        // These are all six ids in the page's order. Rows that filter nothing must give back
        // exactly this list.
        const QStringList all = {"NGN", "USD", "EUR", "b-1", "b-2", "GHS"};
        QTest::newRow("nothing typed") << "" << all;
        // Spaces trim to an empty search, so all six ids are listed. The clear button still shows,
        // because the field is not empty.
        QTest::newRow("only spaces") << "   " << all;
        QTest::newRow("id only") << "ngn" << QStringList{"NGN"};
        QTest::newRow("name, blanks and capitals") << "  NAIRA " << QStringList{"NGN"};
        QTest::newRow("subtitle") << "europe" << QStringList{"EUR"};
        QTest::newRow("subtitle digits") << "+234" << QStringList{"b-2"};
        // "ÉCOLE" finds "École Centrale" only if the capital É is folded with the rest of the
        // word, not just ASCII letters.
        QTest::newRow("accented capitals") << QString::fromUtf8("ÉCOLE") << QStringList{"b-1"};
        QTest::newRow("several, order kept") << "b-" << QStringList{"b-1", "b-2"};
        // Worked case for "e": NGN is kept through "Nigerian", EUR through its id and name, b-1
        // through "Centrale", b-2 through "Store" and GHS through "Cedi". USD has no e in "USD",
        // "US Dollar" or "$", so it drops out, and the rest keep the page's order.
        QTest::newRow("name and id together") << "e" << QStringList{"NGN", "EUR", "b-1", "b-2", "GHS"};
        QTest::newRow("no match") << "zzz" << QStringList{};
        // The search trims " Zz " before matching, but the message quotes it as typed, blanks
        // included.
        QTest::newRow("no match, blanks kept in the message") << " Zz " << QStringList{};
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        auto h = openPage();
        QVERIFY(h);
        QPointer<QObject> sheet = openSheet(*h);
        QVERIFY(sheet);
        type(*h, typed);
        // This is compared at once, with no retry, so the filter has to follow the text without
        // waiting on an event.
        QCOMPARE(sheet->property("filteredIds").toStringList(), listed);
        auto* empty = h->findItem(QStringLiteral("searchableSheetEmpty"));
        // The message's visibility may follow a frame later, hence QTRY. When nothing matches, the
        // quoted text is the raw typed string.
        QTRY_COMPARE(empty->isVisible(), listed.isEmpty());
        if (listed.isEmpty())
            QCOMPARE(h->findItem(QStringLiteral("searchableSheetEmptyText"))->property("text").toString(),
                     QStringLiteral("No results for \"") + typed + QStringLiteral("\""));
        else
            QTRY_VERIFY(h->findItem(QStringLiteral("searchableRow_") + listed.first()));
        // The clear button shows while the field holds any text, and lists
        // everything again.
        auto* clear = h->findItem(QStringLiteral("searchableSheetClear"));
        // Visibility follows the raw text, not the trimmed one, so "   " shows the button.
        QCOMPARE(clear->isVisible(), !typed.isEmpty());
        if (!typed.isEmpty()) {
            QVERIFY(h->click(clear));
            // After the clear button is pressed, all six entries come back and searchText is empty
            // again.
            QTRY_COMPARE(sheet->property("filteredIds").toStringList().size(), 6);
            QCOMPARE(sheet->property("searchText").toString(), QString());
        }
    }

    // The field shows the hint, or the chosen entry's name; the sheet marks
    // the chosen row only.
    void currentChoice_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("marked");
        // Columns: value is what the page sets, shown is the field's text, and marked says whether
        // exactly one row carries the choice.
        QTest::newRow("nothing chosen") << "" << "Choose a currency" << false;
        // An id that no entry has shows the hint, as if nothing were chosen, and marks no row.
        QTest::newRow("an unknown id") << "XXX" << "Choose a currency" << false;
        QTest::newRow("chosen") << "EUR" << "Euro" << true;
    }
    void currentChoice()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(bool, marked);
        auto h = openPage();
        QVERIFY(h);
        // This goes through the page's value property, which the field follows through its "value:
        // page.value" binding.
        page(*h)->setProperty("value", value);
        QCOMPARE(h->findItem(QStringLiteral("pickerText"))->property("text").toString(), shown);
        QCOMPARE(h->findItem(QStringLiteral("pickerLabel"))->property("text").toString(), QStringLiteral("Currency"));
        QPointer<QObject> sheet = openSheet(*h);
        QVERIFY(sheet);
        // The title is "Select " plus the label; the placeholder on the next line is "Search "
        // plus the label in lower case, plus "...".
        QCOMPARE(h->findItem(QStringLiteral("searchableSheetTitle"))->property("text").toString(),
                 QStringLiteral("Select Currency"));
        QCOMPARE(h->findItem(QStringLiteral("searchableSheetSearch"))->property("placeholderText").toString(),
                 QStringLiteral("Search currency..."));
        // 75 % of the window's height.
        QCOMPARE(sheet->property("height").toReal(), 600.0);
        // This counts the visible check marks over all rows; a chosen entry must give exactly 1,
        // and nothing chosen must give 0.
        int checks = 0;
        for (const QString id : {"NGN", "USD", "EUR", "b-1", "b-2", "GHS"}) {
            QQuickItem* row = nullptr;
            // Rows are delegates that may appear after the sheet does. The assignment inside QTRY
            // keeps the row once it is found.
            QTRY_VERIFY((row = h->findItem(QStringLiteral("searchableRow_") + id)) != nullptr);
            const bool isMarked = row->property("isSelected").toBool();
            // A row is marked only when an entry is chosen and this is its id; for "XXX" no row is
            // marked.
            QCOMPARE(isMarked, marked && id == value);
            auto* check = row->findChild<QQuickItem*>(QStringLiteral("searchableRowCheck"));
            // An absent check item and a hidden one both count as unmarked.
            if (check && check->isVisible())
                ++checks;
            auto* name = row->findChild<QQuickItem*>(QStringLiteral("searchableRowName"));
            // The name is bold exactly when the row is marked.
            QCOMPARE(name->property("font").value<QFont>().bold(), isMarked);
        }
        QCOMPARE(checks, marked ? 1 : 0);
        // The field's leading element, on the rows.
        QVERIFY(h->findItem(QStringLiteral("searchableRow_NGN"))->findChild<QQuickItem*>(QStringLiteral("leadingBadge")));
    }

    // A new list while the sheet is open shows in it: rows that stay keep
    // their delegates, the marked row and the scroll position stay, a
    // changed entry reads anew, and the count is right (nothing doubled).
    void anUpdateShowsInTheOpenList()
    {
        auto h = openPage();
        QVERIFY(h);
        // This builds ids "e-from" to "e-(to-1)" and leaves out e-30 unless to is 60. So (0, 60)
        // gives 60 entries with e-30 in them, and (0, 61) gives e-0 to e-60 without e-30, which is
        // again 60 entries. Entry 2 takes the renamed name only when one is given.
        const auto entries = [](const QString& renamed, int from, int to) {
            QVariantList out;
            for (int i = from; i < to; ++i)
                if (i != 30 || to == 60)
                    out << QVariantMap{{"id", QStringLiteral("e-%1").arg(i)},
                                       {"name", i == 2 && !renamed.isEmpty() ? renamed : QStringLiteral("Entry %1").arg(i)}};
            return out;
        };
        // The 60-entry list is set before the sheet opens, so the sheet starts with it.
        page(*h)->setProperty("entries", entries({}, 0, 60));
        QPointer<QObject> sheet = openSheet(*h);
        QVERIFY(sheet);
        auto* list = h->findItem(QStringLiteral("searchableSheetList"));
        QTRY_COMPARE(list->property("count").toInt(), 60);
        auto* search = h->findItem(QStringLiteral("searchableSheetSearch"));
        QTRY_VERIFY(search->hasActiveFocus());
        // Three Down presses from the search field land on index 2, so the first press marks row
        // 0.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(h->window(), Qt::Key_Down);
        QCOMPARE(list->property("currentIndex").toInt(), 2);
        // A QPointer to e-1's delegate: after the update it must be the same object, and it
        // becomes null if the delegate was destroyed.
        QPointer<QQuickItem> first = h->findItem(QStringLiteral("searchableRow_e-1"));
        QVERIFY(first);
        // The list may clamp or animate the position, so the value kept is contentY read back once
        // it stops moving.
        list->setProperty("contentY", 120.0);
        QTRY_VERIFY(!list->property("moving").toBool());
        const qreal scrolled = list->property("contentY").toReal();
        QVERIFY(scrolled > 0);

        // e-30 goes, e-60 comes, e-2 is renamed.
        page(*h)->setProperty("entries", entries(QStringLiteral("Entry two, renamed"), 0, 61));
        // Expected after the update: e-0 to e-60 without e-30, which is 60 ids in order.
        QStringList expected;
        for (int i = 0; i < 61; ++i)
            if (i != 30)
                expected << QStringLiteral("e-%1").arg(i);
        QCOMPARE(sheet->property("filteredIds").toStringList(), expected);
        // The count must stay 60 (one gone, one come). A doubled model would show more.
        QCOMPARE(list->property("count").toInt(), 60);
        // e-30 goes after index 2, so e-2 stays at index 2 and the mark must stay on it.
        QCOMPARE(list->property("currentIndex").toInt(), 2);
        QCOMPARE(list->property("contentY").toReal(), scrolled);
        // Comparing pointers shows e-1's delegate was kept, not rebuilt.
        QCOMPARE(h->findItem(QStringLiteral("searchableRow_e-1")), first.data());
        auto* renamed = h->findItem(QStringLiteral("searchableRow_e-2"))->findChild<QQuickItem*>(QStringLiteral("searchableRowName"));
        QCOMPARE(renamed->property("text").toString(), QStringLiteral("Entry two, renamed"));
        // Enter picks the marked row.
        QTest::keyClick(h->window(), Qt::Key_Return);
        // Return on the marked row calls the page's onChanged, which writes e-2 into page.value.
        QTRY_COMPARE(page(*h)->property("value").toString(), QStringLiteral("e-2"));
    }

    // The form's required-field mark stays on the field's caption but not
    // in the sheet's title or its search hint.
    void requiredMarkStaysOnTheField_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("search");
        // A trailing " *" or "*" comes off for the title and the search hint. The hint also
        // lowercases the label, so "Item to Restock" becomes "item to restock".
        QTest::newRow("marked") << "Item to Restock *" << "Select Item to Restock" << "Search item to restock...";
        QTest::newRow("marked, no blank") << "Currency*" << "Select Currency" << "Search currency...";
        // A star inside the label is kept, and lowercasing still applies: "Grade * A" gives "grade
        // * a".
        QTest::newRow("star inside kept") << "Grade * A" << "Select Grade * A" << "Search grade * a...";
    }
    void requiredMarkStaysOnTheField()
    {
        QFETCH(QString, label);
        QFETCH(QString, title);
        QFETCH(QString, search);
        auto h = openPage();
        QVERIFY(h);
        // label is set on the field itself; on the page it is a plain string, so no binding is
        // lost.
        h->findItem(QStringLiteral("picker"))->setProperty("label", label);
        // The caption keeps the label exactly as set, star included.
        QCOMPARE(h->findItem(QStringLiteral("pickerLabel"))->property("text").toString(), label);
        QPointer<QObject> sheet = openSheet(*h);
        QVERIFY(sheet);
        QCOMPARE(h->findItem(QStringLiteral("searchableSheetTitle"))->property("text").toString(), title);
        QCOMPARE(h->findItem(QStringLiteral("searchableSheetSearch"))->property("placeholderText").toString(), search);
    }

    // A row closes the sheet and then reports its id, also the current one;
    // the close button, Escape and the back action report nothing.
    void choosing_data()
    {
        // how names the way the sheet is left; reported is the full list of ids that onChanged
        // received.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("a row") << "row" << QStringList{"b-2"};
        // Choosing the row that is already current still reports its id, once.
        QTest::newRow("the current row again") << "current" << QStringList{"USD"};
        QTest::newRow("close button") << "close" << QStringList{};
        QTest::newRow("escape") << "escape" << QStringList{};
        QTest::newRow("back") << "back" << QStringList{};
        // Two Down presses land on the second row, USD. The marked USD row does not move the
        // keyboard's start, which matches the three presses to index 2 in
        // anUpdateShowsInTheOpenList().
        QTest::newRow("keyboard: down and enter") << "keys" << QStringList{"USD"};
        // "cedi" leaves only GHS, and Return picks it with no Down press.
        QTest::newRow("enter with one result") << "only" << QStringList{"GHS"};
    }
    void choosing()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, reported);
        auto h = openPage();
        QVERIFY(h);
        // USD is chosen before the sheet opens, so the "current" and "keys" rows choose the row
        // that is already marked.
        page(*h)->setProperty("value", "USD");
        QPointer<QObject> sheet = openSheet(*h);
        QVERIFY(sheet);
        if (how == "row") {
            QVERIFY(h->click(h->findItem(QStringLiteral("searchableRow_b-2"))));
        } else if (how == "current") {
            QVERIFY(h->click(h->findItem(QStringLiteral("searchableRow_USD"))));
        } else if (how == "close") {
            QVERIFY(h->click(h->findItem(QStringLiteral("searchableSheetClose"))));
        } else if (how == "escape") {
            // Escape reaches the sheet only once the search field holds focus.
            QTRY_VERIFY(h->findItem(QStringLiteral("searchableSheetSearch"))->hasActiveFocus());
            QTest::keyClick(h->window(), Qt::Key_Escape);
        } else if (how == "back") {
            // Going back while the sheet is open must close only the sheet; the check on
            // currentRoute below shows the page stays.
            Navigator::instance()->back();
        } else if (how == "keys") {
            QTRY_VERIFY(h->findItem(QStringLiteral("searchableSheetSearch"))->hasActiveFocus());
            QTest::keyClick(h->window(), Qt::Key_Down);
            QTest::keyClick(h->window(), Qt::Key_Down);
            QTest::keyClick(h->window(), Qt::Key_Return);
        } else if (how == "only") {
            type(*h, QStringLiteral("cedi"));
            QTest::keyClick(h->window(), Qt::Key_Return);
        }
        // This waits up to 10 s for the sheet object to be deleted, which clears the QPointer.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 10000);
        // reported grows by one for each onChanged call, so an equal list means exactly one report
        // per choice and none on dismissal.
        QCOMPARE(page(*h)->property("reported").toStringList(), reported);
        // The page stays.
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/picker"));
        // After a choice, the field shows the chosen entry's name, taken from the page's entries.
        if (!reported.isEmpty())
            QCOMPARE(h->findItem(QStringLiteral("pickerText"))->property("text").toString(),
                     reported.last() == "USD" ? QStringLiteral("US Dollar")
                     : reported.last() == "GHS" ? QStringLiteral("Ghana Cedi") : QStringLiteral("Main Store"));
        // Reopened, the search starts empty with every entry.
        QPointer<QObject> again = openSheet(*h);
        // The sheet from before is gone, so this is a new one.
        QVERIFY(again);
        QCOMPARE(again->property("searchText").toString(), QString());
        // The new sheet has no search text from the earlier one, and all six entries are listed.
        QCOMPARE(again->property("filteredIds").toStringList().size(), 6);
    }

    // A disabled field, or one without entries, does not open; its arrow is
    // greyed.
    void doesNotOpen_data()
    {
        // The two rows are a disabled field with entries and an enabled field with none.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("empty");
        QTest::newRow("disabled") << false << false;
        QTest::newRow("no entries") << true << true;
    }
    void doesNotOpen()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, empty);
        auto h = openPage();
        QVERIFY(h);
        auto* field = h->findItem(QStringLiteral("picker"));
        auto* arrow = h->findItem(QStringLiteral("pickerArrow"));
        // The arrow's colour is read while the field can still open, to compare once it cannot.
        const QColor active = arrow->property("color").value<QColor>();
        field->setProperty("enabled", enabled);
        // An empty QVariantList replaces the page's six entries on the field.
        if (empty)
            field->setProperty("items", QVariantList());
        // canOpen is false in both rows, and the arrow's colour changes with it.
        QCOMPARE(field->property("canOpen").toBool(), false);
        QVERIFY(arrow->property("color").value<QColor>() != active);
        // The click point is the field's horizontal centre, 10 px above its bottom edge.
        const QPointF centre = field->mapToScene(QPointF(field->width() / 2, field->height() - 10));
        QTest::mouseClick(h->window(), Qt::LeftButton, {}, centre.toPoint());
        // Calling open() directly must be refused as well, not just the click.
        QMetaObject::invokeMethod(field, "open");
        // A sheet could appear a little later, so the test waits 300 ms before checking there is
        // none.
        QTest::qWait(300);
        QVERIFY(!h->findObject(QStringLiteral("searchableBottomSheet")));
    }

    // From the keyboard: Tab reaches the field, Space opens the sheet.
    void keyboardOpens()
    {
        auto h = openPage();
        QVERIFY(h);
        auto* field = h->findItem(QStringLiteral("picker"));
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        // Space on the focused field opens the sheet.
        QTest::keyClick(h->window(), Qt::Key_Space);
        QPointer<QObject> sheet = waitForSheet(*h);
        QVERIFY(sheet);
        QTest::keyClick(h->window(), Qt::Key_Escape);
        // The sheet must be destroyed, not just hidden, before focus is checked.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 10000);
        // The focus goes back to the field.
        QTRY_VERIFY(field->hasActiveFocus());
    }
};

VENDROVA_TEST_MAIN(TestSearchableDropdown)
#include "tst_searchable_dropdown.moc"
