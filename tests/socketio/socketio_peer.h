#pragma once
// The npm Socket.IO server (tests/peers/socketio_server.js) run by node on
// 127.0.0.1: started, stopped, frozen and restarted on the same port by the
// tests; every line it reports is kept for assertions.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>
#include <signal.h>
#include <sys/prctl.h>

#include "loopback_port.h"

struct SocketIoPeerSettings {
    int pingIntervalMs = 25000;
    int pingTimeoutMs = 20000;
    QString refuseToken;
};

class SocketIoPeer {
public:
    using Settings = SocketIoPeerSettings;

    explicit SocketIoPeer(Settings settings = {}) : m_settings(std::move(settings)) {}
    ~SocketIoPeer() { stop(); }

    // Starts the server (on the port it had before, after a stop) and waits
    // until it listens. False when node or the server package is missing, or
    // when it cannot listen.
    //
    // The port is chosen below the system's range (loopback_port.h), so a
    // restart finds it free. A port another test happens to take first is
    // tried again.
    bool start()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString script = QString::fromLocal8Bit(qgetenv("VENDROVA_SOURCE_DIR")) + "/tests/peers/socketio_server.js";
        if (node.isEmpty() || !QFile::exists(script))
            return false;
        const bool restart = m_port != 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!restart)
                m_port = unusedLoopbackPort();
            if (m_port != 0 && launch(node, script, m_port))
                return true;
            if (restart)
                QTest::qWait(250);
        }
        if (!restart)
            m_port = 0;
        return false;
    }
    void stop()
    {
        if (!m_process)
            return;
        resume();
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }

    // The server stops answering anything (its process is suspended).
    void freeze() { ::kill(pid_t(m_process->processId()), SIGSTOP); m_frozen = true; }
    void resume()
    {
        if (m_frozen && m_process)
            ::kill(pid_t(m_process->processId()), SIGCONT);
        m_frozen = false;
    }

    void command(const QJsonObject& cmd)
    {
        m_process->write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + "\n");
    }
    void emitToAll(const QString& event, const QJsonArray& args)
    {
        command({{"cmd", "emit"}, {"event", event}, {"args", args}});
    }
    void sendRaw(const QString& frame) { command({{"cmd", "raw"}, {"data", frame}}); }

    int port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    const QList<QJsonObject>& lines() const { return m_lines; }
    QList<QJsonObject> linesOf(const QString& type) const
    {
        QList<QJsonObject> out;
        for (const auto& l : m_lines)
            if (l.value("type").toString() == type)
                out << l;
        return out;
    }
    // Events the clients sent, as [name, args...] pairs.
    QList<QJsonObject> events() const { return linesOf("event"); }
    std::optional<QJsonObject> find(const QString& type, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < m_lines.size(); ++i)
            if (m_lines[i].value("type").toString() == type)
                return m_lines[i];
        return std::nullopt;
    }
    void clearLines() { m_lines.clear(); }

private:
    // Runs the server on `port`; true once it reports that it listens.
    bool launch(const QString& node, const QString& script, int port)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Gone with the test, even when the test dies while it is frozen.
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] { readLines(); });
        QStringList args{script, "--port", QString::number(port), "--ping-interval",
                         QString::number(m_settings.pingIntervalMs), "--ping-timeout", QString::number(m_settings.pingTimeoutMs)};
        if (!m_settings.refuseToken.isNull())
            args << "--refuse" << m_settings.refuseToken;
        const qsizetype from = m_lines.size();
        m_process->start(node, args);
        if (!m_process->waitForStarted(10000)) {
            m_process.reset();
            return false;
        }
        // A server that cannot listen ends at once.
        const bool listening = QTest::qWaitFor(
            [&] { return find("listening", from) || m_process->state() == QProcess::NotRunning; }, 15000);
        if (!listening || !find("listening", from)) {
            m_process->kill();
            m_process->waitForFinished(5000);
            m_process.reset();
            return false;
        }
        return true;
    }

    void readLines()
    {
        while (m_process && m_process->canReadLine()) {
            const QJsonDocument doc = QJsonDocument::fromJson(m_process->readLine());
            if (doc.isObject())
                m_lines << doc.object();
        }
    }

    Settings m_settings;
    std::unique_ptr<QProcess> m_process;
    QList<QJsonObject> m_lines;
    int m_port = 0;
    bool m_frozen = false;
};
