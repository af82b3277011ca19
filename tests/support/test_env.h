#pragma once
// The environment every test runs in: a temporary HOME (so the documents,
// config and data folders are the test's own), a pinned time zone and
// locale, and the offscreen platform unless a test asks for a display.

#include <QByteArray>
#include <QTemporaryDir>
#include <QString>

class TestEnvironment {
public:
    // Call before the application object exists. The environment variable
    // VENDROVA_TEST_TZ, when set, replaces `timeZone`.
    static void prepare(const QByteArray& timeZone = "UTC");
    // Draws on the X display named by VENDROVA_TEST_DISPLAY, when there is
    // one, instead of offscreen (where Mesa's software renderer and Material's
    // elevation differ from what users see). Call after prepare(), before
    // the application object exists.
    static void useTestDisplay();
    // Animations (transitions, fades, a pager's turn) end on the next frame
    // instead of running their length: a test waits for where an animation
    // ends, never for its course, and at full length they were much of the
    // page tests' time. VENDROVA_TEST_ANIMATIONS=full keeps their length (to
    // watch a test run). Call once the application object exists.
    static void shortenAnimations();
    // The temporary HOME of this test process.
    static QString home();
    static QString documentsDir();
};

// A QtTest main with the pinned environment and a QGuiApplication.
#define VENDROVA_TEST_MAIN(TestObject)                                   \
    int main(int argc, char** argv)                                      \
    {                                                                    \
        TestEnvironment::prepare();                                      \
        QGuiApplication app(argc, argv);                                 \
        TestEnvironment::shortenAnimations();                            \
        TestObject tc;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                       \
        return QTest::qExec(&tc, argc, argv);                            \
    }

// The same with a non-UTC zone, for tests of time handling.
#define VENDROVA_TEST_MAIN_TZ(TestObject, zone)                          \
    int main(int argc, char** argv)                                      \
    {                                                                    \
        TestEnvironment::prepare(zone);                                  \
        QGuiApplication app(argc, argv);                                 \
        TestEnvironment::shortenAnimations();                            \
        TestObject tc;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                       \
        return QTest::qExec(&tc, argc, argv);                            \
    }
