// Theme colours as pages show them, status colours and the theme-mode
// choice.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QtTest>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cmath>

#include "constants/app_color.h"
#include "constants/app_theme.h"
#include "core/colour_contrast.h"
#include "core/toast_helper.h"
#include "core/navigator.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

#include <qcoro/qcorotask.h>

namespace {
// Read by the system-theme source installed in initTestCase, which reads it on each call, so the
// mode tests can flip the system preference by assigning it and then calling refreshSystemTheme.
bool systemDark = false;
// Side in pixels of each square swatch. The swatch centre sits half this far in from its cell's
// corner, away from any edge blending.
constexpr int kSwatch = 20;
// Swatches per grid row. The QML Grid, the window size and swatchCentre all use this value, so
// they must agree.
constexpr int kColumns = 5;

// Every colour of the QML singleton with its dark and light value.
const struct {
    // Property name looked up on the QML AppColor singleton, on AppColorObject, and used as the
    // data row name.
    const char* name;
    // Expected opaque value of the colour in dark mode and in light mode.
    QRgb dark, light;
} kColourTable[] = {
    // The colours screens use directly.
    {"background", 0xFF060812, 0xFFF5F6FC},
    {"surface", 0xFF1A1D2E, 0xFFFFFFFF},
    {"label", 0xFFE8EAF0, 0xFF384050},
    {"sublabel", 0xFF9BA3AF, 0xFF5D636D},
    {"hint", 0xFF9399A5, 0xFF6F6F6F},
    {"inputBackground", 0xFF12151F, 0xFFF5F5F5},
    // The themes.
    {"pageBackground", 0xFF060812, 0xFFF5F6FC},
    {"primary", 0xFF35A79C, 0xFF35A79C},
    {"onPrimary", 0xFF000000, 0xFFFFFFFF},
    {"secondary", 0xFF2F65F6, 0xFF2F65F6},
    {"onSecondary", 0xFF000000, 0xFF000000},
    {"error", 0xFFEF777B, 0xFFEF777B},
    {"onError", 0xFF000000, 0xFFFFFFFF},
    {"schemeSurface", 0xFF060812, 0xFFFFFFFF},
    {"onSchemeSurface", 0xFFF5F5F5, 0xFF384050},
    {"schemeBackground", 0xFF121212, 0xFFFFFFFF},
    {"onSchemeBackground", 0xFFFFFFFF, 0xFF000000},
    {"appBarBackground", 0xFF26776F, 0xFF26776F},
    {"appBarForeground", 0xFFFFFFFF, 0xFFFFFFFF},
    // The named roles pages read and fill with.
    {"primaryInk", 0xFF40C8BB, 0xFF226C65},
    {"primaryFill", 0xFF35A79C, 0xFF226C65},
    {"dangerFill", 0xFFD32F2F, 0xFFD32F2F},
    {"onDanger", 0xFFFFFFFF, 0xFFFFFFFF},
    {"successFill", 0xFF2E7D32, 0xFF2E7D32},
    {"onSuccess", 0xFFFFFFFF, 0xFFFFFFFF},
    {"warningFill", 0xFFFF9800, 0xFFFF9800},
    {"onWarning", 0xFF000000, 0xFF000000},
    {"whatsappFill", 0xFF25D366, 0xFF25D366},
    {"onWhatsapp", 0xFF000000, 0xFF000000},
    {"infoFill", 0xFF1976D2, 0xFF1976D2},
    {"onInfo", 0xFFFFFFFF, 0xFFFFFFFF},
    {"successText", 0xFF6DBE71, 0xFF276B2B},
    {"dangerText", 0xFFF29296, 0xFFC62828},
};
// Grid rows, rounded up. With the 33 table entries: (33 + 4) / 5 = 7 rows, so the swatch window is
// 100 by 140 pixels.
constexpr int kRows = (int(std::size(kColourTable)) + kColumns - 1) / kColumns;

// Linear search for the table position of a colour name. It returns -1 when the name is absent,
// and renderedColours rejects that case before using the index.
int colourIndex(const QString& name)
{
    // Row order here is also the Repeater's model order, so a table index is also the swatch's
    // position in the grid.
    for (int i = 0; i < int(std::size(kColourTable)); ++i) {
        if (name == QLatin1String(kColourTable[i].name))
            return i;
    }
    return -1;
}

// Converts a table index to the pixel centre of its swatch, filling the grid left to right and
// then down like QML Grid. For example, index 7 gives column 2 and row 1, so the centre is (50,
// 30).
QPoint swatchCentre(int index)
{
    return {(index % kColumns) * kSwatch + kSwatch / 2, (index / kColumns) * kSwatch + kSwatch / 2};
}

using pagecheck::contrast;

} // namespace

// Checks the theme against the app's colour table. It draws every AppColor entry as a swatch and
// reads the pixels back, and checks contrast ratios, message-bar colours and a rendered page with
// a dialog over it. It also checks the status-colour lookup, how saved modes and the system
// preference pick the theme, and the bundled font. Most tests set the theme mode themselves,
// because the AppTheme singleton keeps its mode from one test to the next.
class TestTheme : public QObject {
    Q_OBJECT
    QUrl m_dialog;
    // Owns the component that creates m_grid. Members are destroyed in reverse order, so the
    // engine outlives the grid and the window.
    QQmlEngine m_engine;
    // The grid is owned here rather than by the window. setParentItem only places it in the
    // window's scene.
    std::unique_ptr<QQuickItem> m_grid;
    std::unique_ptr<QQuickWindow> m_swatches;

private slots:
    // Runs once before any test. It must install the system-theme source before the theme first
    // asks for it, and the swatch window it builds is what renderedColours grabs.
    void initTestCase()
    {
        // The lambda returns the global's current value each time, not a copy taken now.
        AppTheme::setSystemThemeSource([] { return systemDark; });
        QVERIFY(PageHarness::startSession());

        // A page without content over which the shell shows its own
        // background, and a dialog built on the project's themed dialog.
        const auto write = [](const char* name, const QByteArray& text) {
            // The result serves both as the route's page and as the address given to showDialog.
            return PageHarness::qmlPage(text, QLatin1String(name));
        };
        // The empty page leaves only the shell's background visible, so renderedShellAndDialog can
        // sample it anywhere. It fades in with Navigator::Fade.
        MyApp::setTestRoutes({{QStringLiteral("/blank"), {write("Blank.qml", "import QtQuick\nItem {}\n"), Navigator::Fade, {}}}});
        m_dialog = write("ThemeDialog.qml",
                         "import QtQuick\nimport \"qrc:/components\"\n"
                         "AppDialog { title: \"Theme\"\n"
                         "  AppLabel { objectName: \"themeTestText\"; text: \"Readable text\"; font.pixelSize: 20 } }\n");

        // Every colour of the QML singleton as a swatch.
        MyApp::registerQmlTypes();
        // Builds the body of a QML array literal, such as "background","surface",... with a
        // trailing comma, which the array syntax accepts.
        QByteArray names;
        for (const auto& row : kColourTable)
            names += QByteArray("\"") + row.name + "\",";
        QQmlComponent component(&m_engine);
        // Each Rectangle binds its colour to AppColor[modelData], so a theme switch repaints every
        // swatch with no rebuild.
        component.setData("import QtQuick\nimport Vendrova 1.0\n"
                          "Grid { columns: " + QByteArray::number(kColumns) + "\n"
                          "  Repeater { model: [" + names + "]\n"
                          "    Rectangle { width: " + QByteArray::number(kSwatch) + "; height: width; color: AppColor[modelData] } } }\n",
                          QUrl(QStringLiteral("qrc:/theme-test/Swatches.qml")));
        // create() returns null on a QML error, and the check below then prints the component's
        // errors.
        m_grid.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(m_grid, qPrintable(component.errorString()));
        m_swatches = std::make_unique<QQuickWindow>();
        // The window exactly fits the grid, so no swatch is clipped and no window background
        // appears inside a swatch.
        m_swatches->resize(kColumns * kSwatch, kRows * kSwatch);
        m_grid->setParentItem(m_swatches->contentItem());
        m_swatches->show();
        // grabWindow needs an exposed window to render real frames.
        QVERIFY(QTest::qWaitForWindowExposed(m_swatches.get()));
    }

    // The grid leaves the scene before its window is destroyed.
    void cleanupTestCase()
    {
        m_grid.reset();
        m_swatches.reset();
    }

    // The colours pages actually show: every colour of the QML singleton
    // drawn in a window and read back from the rendered frame, in each mode,
    // and the same after a switch at run time.
    void renderedColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("dark");
        QTest::addColumn<QColor>("light");
        for (const auto& row : kColourTable)
            QTest::newRow(row.name) << QString::fromLatin1(row.name) << QColor::fromRgba(row.dark)
                                    << QColor::fromRgba(row.light);
    }
    // Cycles dark, light and dark again. This checks both directions of a run-time switch, not
    // just the mode that was set first.
    void renderedColours()
    {
        QFETCH(QString, name);
        QFETCH(QColor, dark);
        QFETCH(QColor, light);
        const int index = colourIndex(name);
        QVERIFY(index >= 0);
        for (const bool isDark : {true, false, true}) {
            AppTheme::instance()->setThemeMode(isDark ? QStringLiteral("dark") : QStringLiteral("light"));
            // Renders the scene as it now stands, so the image already shows the colours of the
            // mode just set.
            const QImage frame = m_swatches->grabWindow();
            // QColor equality compares every channel exactly, and all table values are opaque.
            QCOMPARE(frame.pixelColor(swatchCentre(index)), isDark ? dark : light);
        }
    }

    // Every text colour reads on every surface of its theme, and every
    // fill under its own label colour, at 4.5:1 or better (the guidelines'
    // ratio for text), in both themes.
    void namedColoursRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<bool>("dark");
        // Each text colour is paired with each of the three grounds. Each filled role is paired
        // with its own on-colour.
        const char* texts[] = {"label", "sublabel", "hint", "primaryInk", "successText", "dangerText"};
        const char* grounds[] = {"surface", "background", "inputBackground"};
        const char* pairs[][2] = {{"onPrimary", "primaryFill"}, {"onDanger", "dangerFill"},
                                  {"onSuccess", "successFill"}, {"onWarning", "warningFill"},
                                  {"onWhatsapp", "whatsappFill"}, {"onInfo", "infoFill"},
                                  {"appBarForeground", "businessAppBar"}};
        // Each theme adds 6 × 3 text rows and 7 pair rows, so there are 50 rows in total.
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            for (const char* text : texts) {
                for (const char* ground : grounds)
                    QTest::addRow("%s on %s, %s", text, ground, theme) << text << ground << dark;
            }
            for (const auto& pair : pairs)
                QTest::addRow("%s on %s, %s", pair[0], pair[1], theme) << pair[0] << pair[1] << dark;
        }
    }
    // Reads the colours through AppColorObject's properties after switching the mode, so it checks
    // the values the theme exposes rather than the table.
    void namedColoursRead()
    {
        QFETCH(QString, text);
        QFETCH(QString, ground);
        QFETCH(bool, dark);
        AppTheme::instance()->setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        AppColorObject colours;
        // An unknown property name gives an invalid QVariant and so an invalid QColor. The
        // validity check turns a misspelt role into a failure rather than a meaningless ratio.
        const QColor ink = colours.property(text.toLatin1()).value<QColor>();
        const QColor under = colours.property(ground.toLatin1()).value<QColor>();
        QVERIFY(ink.isValid() && under.isValid());
        const double ratio = contrast(ink, under);
        // The message shows both hex colours and the ratio that fell short.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), under.name()).arg(ratio)));
    }

    // Every kind of message is drawn in the colours asked for, its text
    // reading on them (opaque, and see-through over white and black), and
    // each kind's fill is the theme's fill of the same meaning: one place
    // decides both.
    void messageKindsRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("themeFill");
        QTest::addColumn<QString>("themeText");
        // Plain has no matching theme role, so its empty names skip the fill comparison while
        // still checking readability.
        QTest::newRow("plain") << int(MessageKind::Plain) << QString() << QString();
        QTest::newRow("success") << int(MessageKind::Success) << "successFill" << "onSuccess";
        QTest::newRow("error") << int(MessageKind::Error) << "dangerFill" << "onDanger";
        QTest::newRow("warning") << int(MessageKind::Warning) << "warningFill" << "onWarning";
        QTest::newRow("info") << int(MessageKind::Info) << "infoFill" << "onInfo";
        QTest::newRow("brand") << int(MessageKind::Brand) << "appBarBackground" << "appBarForeground";
    }
    void messageKindsRead()
    {
        QFETCH(int, kind);
        QFETCH(QString, themeFill);
        QFETCH(QString, themeText);
        using namespace colour_contrast;
        Snackbar* bar = Snackbar::instance();
        // Saved so that the bar's view state can be put back after the checks and later tests see
        // it unchanged.
        const bool hadView = bar->hasView();
        bar->setViewAttached(true);
        // Checks a fully opaque bar and a 0.9 see-through one. The 60 s duration keeps the bar
        // showing for every check.
        for (const float opacity : {1.0f, 0.9f}) {
            ToastHelper::show(MessageKind(kind), QStringLiteral("Title"), QStringLiteral("Text"),
                              {.durationMs = 60000, .opacity = opacity});
            QVERIFY(bar->isShowing());
            const QColor asked = bar->backgroundColor();
            const QColor shown = bar->shownBackgroundColor();
            const QColor text = bar->textColor();
            // The colour asked for carries the requested opacity as its alpha.
            QCOMPARE(asked.alphaF(), opacity);
            for (const QColor& under : {QColor(Qt::white), QColor(Qt::black)}) {
                // A see-through bar's backdrop is unknown, so the shown colour is blended at this
                // opacity over each extreme, white and black. The text must reach kReadable on
                // both.
                const double r = ratio(text, over(shown, opacity, under));
                QVERIFY2(r >= kReadable,
                         qPrintable(QStringLiteral("%1 on %2 at %3 over %4: %5")
                                        .arg(text.name(), shown.name())
                                        .arg(opacity)
                                        .arg(under.name())
                                        .arg(r)));
            }
            // Opaque, nothing is shaded: the bar is the colour asked for.
            if (opacity == 1.0f)
                QCOMPARE(shown.rgb(), asked.rgb());
            // asked and text were captured once, before the mode loop. Comparing them with the
            // role in both themes passes only when that role has the same value in dark and light.
            if (!themeFill.isEmpty()) {
                AppColorObject colours;
                for (const bool dark : {false, true}) {
                    AppTheme::instance()->setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                    QCOMPARE(asked.rgb(), colours.property(themeFill.toLatin1()).value<QColor>().rgb());
                    QCOMPARE(text.rgb(), colours.property(themeText.toLatin1()).value<QColor>().rgb());
                }
            }
        }
        // Leaves no bar showing for the next row. The theme mode stays dark, as the loop last set
        // it.
        bar->dismiss();
        bar->setViewAttached(hadView);
    }

    // The shell's page and a dialog over it, as rendered: the page
    // background of the mode, the dialog's card in the surface colour and
    // its text in a readable colour.
    void renderedShellAndDialog_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Renders the blank route in one mode, opens the test dialog over it, and samples the frame.
    void renderedShellAndDialog()
    {
        QFETCH(bool, dark);
        AppTheme::instance()->setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        PageHarness harness;
        QVERIFY(harness.start({450, 800}, QStringLiteral("/blank")));
        // The mode's background value from the colour table.
        const QColor page = QColor::fromRgba(dark ? 0xFF060812 : 0xFFF5F6FC);
        // The page background fades with the theme (200 ms).
        QTRY_COMPARE(harness.window()->grabWindow().pixelColor(20, 20), page);

        // A QPointer becomes null if the dialog is deleted, so the checks below cannot use a
        // dangling pointer.
        QPointer<QObject> dialog = MyApp::showDialog(m_dialog);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto* text = harness.findItem(QStringLiteral("themeTestText"));
        QVERIFY(text);
        // A fixed wait, because the opened property can turn true before the entrance animation
        // has finished moving the card.
        QTest::qWait(400);   // the dialog's entrance
        const QImage frame = harness.window()->grabWindow();
        // The label's box in scene coordinates, used directly as pixel positions in the grabbed
        // frame.
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        // The mode's surface value from the colour table.
        const QColor card = QColor::fromRgba(dark ? 0xFF1A1D2E : 0xFFFFFFFF);
        // Just left of the text lies the card (give or take rounding).
        const QColor beside = frame.pixelColor(int(box.left()) - 4, int(box.center().y()));
        // Each channel may differ by 2 to allow for rounding in the rendered card.
        QVERIFY2(qAbs(beside.red() - card.red()) <= 2 && qAbs(beside.green() - card.green()) <= 2
                     && qAbs(beside.blue() - card.blue()) <= 2,
                 qPrintable(beside.name() + " is not " + card.name()));
        // The text's strongest pixel stands out from the card.
        double best = 0;
        // Scans every pixel of the label box. Anti-aliased edges give low ratios, so only the best
        // pixel is judged.
        for (int y = int(box.top()); y < int(box.bottom()); ++y)
            for (int x = int(box.left()); x < int(box.right()); ++x)
                best = qMax(best, contrast(frame.pixelColor(x, y), card));
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
        // Outside the dialog the page is dimmed, not covered by the card.
        QVERIFY(frame.pixelColor(5, 5) != card);
    }

    // Expected status colours. The rows show that the lookup ignores case, and that REFUNDED and
    // an empty status share the grey pair.
    void statusColors_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::newRow("PENDING") << "PENDING" << QColor(0xE6, 0x51, 0x00) << QColor(0xFF, 0xE0, 0xB2);
        QTest::newRow("PAID") << "PAID" << QColor(0x15, 0x65, 0xC0) << QColor(0xBB, 0xDE, 0xFB);
        QTest::newRow("shipped lower case") << "shipped" << QColor(0x6A, 0x1B, 0x9A) << QColor(0xE1, 0xBE, 0xE7);
        QTest::newRow("Delivered mixed") << "Delivered" << QColor(0x2E, 0x7D, 0x32) << QColor(0xC8, 0xE6, 0xC9);
        QTest::newRow("CANCELLED") << "CANCELLED" << QColor(0xC6, 0x28, 0x28) << QColor(0xFF, 0xCD, 0xD2);
        QTest::newRow("REFUNDED grey") << "REFUNDED" << QColor(0x42, 0x42, 0x42) << QColor(0xEE, 0xEE, 0xEE);
        QTest::newRow("empty grey") << "" << QColor(0x42, 0x42, 0x42) << QColor(0xEE, 0xEE, 0xEE);
    }
    // Both modes are tried because the status colours must not depend on the theme.
    void statusColors()
    {
        QFETCH(QString, status);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        // The same in both themes.
        for (const char* mode : {"dark", "light"}) {
            AppTheme::instance()->setThemeMode(QString::fromLatin1(mode));
            QCOMPARE(AppColor::getStatusTextColor(status), text);
            QCOMPARE(AppColor::getStatusBgColor(status), background);
        }
    }

    // Saved "dark" / "light" win; nothing saved (or anything else) follows
    // the system's preference.
    void themeModeChoice_data()
    {
        // The sentinel makes the test remove the key instead of saving a value.
        QTest::addColumn<QString>("saved");   // "-" for nothing saved
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("saved dark, system light") << "dark" << false << "dark" << true;
        QTest::newRow("saved light, system dark") << "light" << true << "light" << false;
        QTest::newRow("nothing saved, system dark") << "-" << true << "system" << true;
        QTest::newRow("nothing saved, system light") << "-" << false << "system" << false;
        // An unrecognised saved value resolves to "system", the same as no value at all.
        QTest::newRow("unknown value follows system") << "sepia" << true << "system" << true;
    }
    // Sets the system preference and refreshes it before loading the saved mode, so rows that
    // resolve to "system" see the new value.
    void themeModeChoice()
    {
        QFETCH(QString, saved);
        QFETCH(bool, systemDark);
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        ::systemDark = systemDark;
        AppTheme::instance()->refreshSystemTheme();
        if (saved == QLatin1String("-"))
            SessionManager::preferences()->remove(QStringLiteral("themeMode"));
        else
            QVERIFY(pagecheck::runSync(SessionManager::saveThemeMode(saved)));
        // Applies whatever the preferences now hold: the value just saved, or nothing.
        AppTheme::instance()->loadSavedMode();
        QCOMPARE(AppTheme::instance()->themeMode(), mode);
        QCOMPARE(AppTheme::instance()->isDark(), dark);
        // Checks that the resolved mode reaches the colour values themselves, not just the isDark
        // flag.
        QCOMPARE(AppColor::background(), QColor::fromRgba(dark ? 0xFF060812 : 0xFFF5F6FC));
    }

    // With no choice saved, a flip of the system preference must switch the theme and emit one
    // change signal. A saved choice must still override it.
    void followsSystemChange()
    {
        // An empty mode clears the choice, so the theme follows the system.
        AppTheme::instance()->setThemeMode(QString());
        ::systemDark = false;
        AppTheme::instance()->refreshSystemTheme();
        QVERIFY(!AppTheme::instance()->isDark());
        QSignalSpy spy(AppTheme::instance(), &AppTheme::changed);
        ::systemDark = true;
        AppTheme::instance()->refreshSystemTheme();
        // A single flip must emit exactly one change.
        QCOMPARE(spy.count(), 1);
        QVERIFY(AppTheme::instance()->isDark());
        // A saved choice is not overridden by the system.
        AppTheme::instance()->setThemeMode(QStringLiteral("light"));
        // The system still prefers dark here, yet the saved light choice must hold.
        AppTheme::instance()->refreshSystemTheme();
        QVERIFY(!AppTheme::instance()->isDark());
    }

    // Loads the bundled fonts and checks that the font family is present with at least nine
    // styles.
    void fontIsBundled()
    {
        AppTheme::loadFonts();
        QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Mulish")), "the Mulish resource is missing");
        QVERIFY(QFontDatabase::styles(QStringLiteral("Mulish")).size() >= 9);
    }
};

VENDROVA_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
