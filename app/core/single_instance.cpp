#include "core/single_instance.h"

#include "core/log.h"
#include "core/private_files.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kRequest = "come-forward\n";
const QByteArray kAnswer = "ok\n";
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::profileFolder()
{
    // The lock sits beside the database, not in the application's data
    // folder: a start with another data folder but the same documents
    // folder would otherwise open the same database beside the first.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString SingleInstance::serverName() const
{
    // One name per profile folder and user; the folder itself may be too
    // long for a socket path.
    const QString canonical = QFileInfo(m_folder).absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return u"vendrova-"_s + QString::fromLatin1(hash);
}

bool SingleInstance::acquire()
{
    if (m_held)
        return true;
    // The user's documents folder: made when missing, its mode left alone.
    if (!PrivateFiles::makeFolder(m_folder, false)) {
        // Without its folder the profile cannot hold a database either;
        // start-up reports that where it fails.
        debugLog(u"SingleInstance: the profile folder could not be made"_s);
        return m_held = true;
    }
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(u"vendrova.lock"_s));
        // A lock is stale only when its process is gone, however old it is.
        m_lock->setStaleLockTime(0);
    }
    if (!m_lock->tryLock(0))
        return false;
    // The lock names this process and its computer: the user's alone.
    PrivateFiles::restrictFile(QDir(m_folder).filePath(u"vendrova.lock"_s));
    m_held = true;
    listen();
    return true;
}

qint64 SingleInstance::holderPid() const
{
    if (!m_lock)
        return 0;
    qint64 pid = 0;
    QString host, app;
    return m_lock->getLockInfo(&pid, &host, &app) ? pid : 0;
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // This process holds the lock: a socket left by a program that ended
    // is stale.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName())) {
        debugLog(u"SingleInstance: later starts cannot reach this one: "_s + m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                if (line == kRequest) {
                    socket->write(kAnswer);
                    socket->flush();
                    debugLog(u"Another start on this profile: the window comes forward"_s);
                    emit comeForwardRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askHolderToComeForward(int timeoutMs) const
{
    QLocalSocket socket;
    // The holder may be between taking the lock and listening.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        socket.connectToServer(serverName());
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer == kAnswer;
}
