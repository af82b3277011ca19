// The demo backend: the tests' fake backend with a made-up catalogue, for
// trying the program by hand. Prints "api_url=<url>" once it listens and
// serves until it is stopped (Ctrl+C). scripts/run --demo starts it and
// points the program at it.
//
//   vendrova_demo_backend [--listings N]   (default 300)
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "demo_catalogue.h"
#include "fake_backend.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vendrova demo backend"));
    parser.addHelpOption();
    QCommandLineOption count(QStringLiteral("listings"), QStringLiteral("Number of listings."), QStringLiteral("n"),
                             QStringLiteral("300"));
    parser.addOption(count);
    parser.process(app);

    FakeBackend backend;
    const DemoCatalogue catalogue(std::clamp(parser.value(count).toInt(), 1, 100000), backend.origin());
    catalogue.install(backend);
    std::printf("api_url=%s\n", qPrintable(backend.apiUrl()));
    std::fflush(stdout);
    // The backend remembers every request for tests; forget them now and then.
    QTimer trim;
    QObject::connect(&trim, &QTimer::timeout, [&backend] { backend.clearLog(); });
    trim.start(60000);
    return app.exec();
}
