#pragma once
// The QtTest main of programs that show embedded web pages: the pinned test
// environment, and what the program itself does before its application
// object exists (Chromium will not start its sandbox as root, and it shares
// OpenGL contexts with the window).

#include <QCoreApplication>
#include <unistd.h>

#include "test_env.h"

inline void prepareWebEngine()
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

#define VENDROVA_WEB_TEST_MAIN(TestObject)                               \
    int main(int argc, char** argv)                                      \
    {                                                                    \
        TestEnvironment::prepare();                                      \
        prepareWebEngine();                                              \
        QGuiApplication app(argc, argv);                                 \
        TestEnvironment::shortenAnimations();                            \
        TestObject tc;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                       \
        return QTest::qExec(&tc, argc, argv);                            \
    }
