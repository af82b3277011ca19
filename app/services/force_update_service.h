#pragma once
// The version policy of the backend: fetched once per process, compared with
// the installed version, answered as no / soft / forced update.

#include "core/qml_singleton.h"
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "storage/task_guard.h"

// A semantic version (major.minor.patch, optional pre-release) with
// semantic-version precedence: a pre-release is lower than its release.
struct SemanticVersion {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList preRelease;

    // Build metadata ("+...") is ignored; anything else that is not a full
    // semantic version gives nothing.
    static std::optional<SemanticVersion> parse(const QString& text);
    // <0, 0 or >0.
    static int compare(const SemanticVersion& a, const SemanticVersion& b);
    friend bool operator<(const SemanticVersion& a, const SemanticVersion& b) { return compare(a, b) < 0; }
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return compare(a, b) == 0; }
};

class ForceUpdateService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(UpdateService)
    QML_SINGLETON
public:
    static ForceUpdateService* create(QQmlEngine*, QJSEngine*) { return qmlSingleton(instance()); }

private:
    Q_PROPERTY(QString storeUrl READ getStoreUrl NOTIFY configurationChanged)
    Q_PROPERTY(QString updateTitle READ getUpdateTitle NOTIFY configurationChanged)
    Q_PROPERTY(QString updateMessage READ getUpdateMessage NOTIFY configurationChanged)
public:
    enum class UpdateStatus { noUpdate, softUpdate, forceUpdate };
    Q_ENUM(UpdateStatus)

    // The one service of the process, created at its first use.
    static ForceUpdateService* instance();

    QCoro::Task<UpdateStatus> checkUpdateStatus();
    QString getStoreUrl() const;
    QString getUpdateTitle() const;
    QString getUpdateMessage() const;

    // The installed version ("1.0.2+5").
    static QString installedVersion();

    // From QML (the soft-update dialog): opens the download link when the
    // system can; failures are silent. Emits storeLinkHandled when done.
    Q_INVOKABLE void openStoreLinkQuietly();

    // Tests: a fresh service, another installed version, a shorter time-out.
    static void resetForTests();
    static void setInstalledVersionForTests(const QString& version);
    static void setTimeoutForTests(int ms);

signals:
    void configurationChanged();
    void fetchFinished();
    void storeLinkHandled();

private:
    ForceUpdateService() = default;
    QCoro::Task<void> initializeAndFetch();
    bool getConfigBool(const QString& key) const;
    QString configValue(const QString& key) const;
    static QHash<QString, QString> defaults();

    QHash<QString, QString> m_configuration;
    bool m_attempted = false;
    bool m_inFlight = false;
    bool m_fetched = false;
    // The policy is the same whoever is signed in.
    TaskScope m_tasks;
};
