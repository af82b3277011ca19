#pragma once
// Crash and performance reports to the configured DSN (Sentry's envelope
// protocol). Error events carry the breadcrumbs gathered so far (navigation,
// lines that report an error); every route change becomes a navigation
// breadcrumb and, when sampled, a transaction. Nothing here blocks: events
// are queued and sent from the event loop. With an empty or malformed DSN
// nothing is recorded or sent. No screenshots are attached: screens show
// PINs and one-time codes.

#include <QString>

class Navigator;

class CrashReporter {
public:
    // Call once, on the UI thread, before anything else runs. Installs a Qt
    // message handler that reports qCritical as error events and qFatal as
    // fatal ones (a fatal event is written to disk and sent at the next
    // start, since the process ends with it), and sends what an earlier run
    // left on disk.
    static void init(const QString& dsn, double tracesSampleRate, double profilesSampleRate);
    static bool isEnabled();

    // Safe from any thread.
    static void captureException(const QString& type, const QString& message);
    // level: "debug", "info", "warning", "error" or "fatal".
    static void captureMessage(const QString& message, const QString& level = QStringLiteral("info"));
    static void addBreadcrumb(const QString& category, const QString& message);

    // Route changes become navigation breadcrumbs and transactions.
    static void attachNavigator(Navigator* navigator);

    // Removes what a secret looks like (bearer tokens, JWTs, values of
    // token/password/code/pin/otp/secret keys) from a text bound for a report.
    static QString scrub(const QString& text);

    // Tests: stops reporting and forgets everything (the message handler,
    // the log sink, breadcrumbs, the open transaction).
    static void shutdownForTests();
};
