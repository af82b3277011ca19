// Starts crash reporting with the DSN given as the first argument, under the
// application name given as the second, then dies of a fatal message.
#include <QCoreApplication>

#include "services/crash/crash_reporter.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
    CrashReporter::addBreadcrumb(QStringLiteral("before"), QStringLiteral("not recorded: reporting is off"));
    CrashReporter::init(QString::fromLocal8Bit(argv[1]), 1.0, 1.0);
    CrashReporter::addBreadcrumb(QStringLiteral("checkout"), QStringLiteral("opened the POS screen"));
    qFatal("Database file is corrupt (password=hunter2)");
    return 0;
}
