#pragma once
// One program per profile. The first start on a profile holds a lock file
// beside the profile's database and listens for later starts; a later start
// on the same profile finds the lock held, asks the running program to bring
// its window forward, and ends: two processes never write one database,
// whatever their other folders are.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: the profile's folder (made when missing).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder of the current profile: the one that holds its database
    // (the user's documents folder; DatabaseExecutor opens its file there).
    // Empty when there is none.
    static QString profileFolder();

    // Takes the profile: true when this object now holds it (or already
    // did), false when another live process does. A lock left by a process
    // that ended is taken over.
    bool acquire();
    bool holdsProfile() const { return m_held; }
    // The process holding the profile, when another one does.
    qint64 holderPid() const;

    // From a start that found the profile held: asks the running program to
    // bring its window forward. True once it confirmed.
    bool askHolderToComeForward(int timeoutMs = 3000) const;

    // The name the holder listens on (derived from the folder).
    QString serverName() const;

signals:
    // Another start on this profile asked for the window.
    void comeForwardRequested();

private:
    void listen();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_held = false;
};
