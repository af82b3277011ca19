/*
 * Holds one sync activity's busy flag, progress and message as properties a test writes. Each
 * setter emits its change signal only when the value really differs, so writing the same value
 * again notifies no one.
 */
#pragma once
// A stand-in for one background sync activity as the sync indicator sees it:
// the three observable values, settable by the test.

#include <QObject>
#include <QString>

class SyncStateSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing WRITE setIsSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(double syncProgress READ syncProgress WRITE setSyncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(QString syncMessage READ syncMessage WRITE setSyncMessage NOTIFY syncMessageChanged)
public:
    using QObject::QObject;
    bool isSyncing() const { return m_busy; }
    double syncProgress() const { return m_progress; }
    QString syncMessage() const { return m_message; }
    void setIsSyncing(bool v)
    {
        if (v != m_busy) {
            m_busy = v;
            emit isSyncingChanged();
        }
    }
    void setSyncProgress(double v)
    {
        // An exact comparison, so setting 0.5 twice emits once.
        if (v != m_progress) {
            m_progress = v;
            emit syncProgressChanged();
        }
    }
    void setSyncMessage(const QString& v)
    {
        if (v != m_message) {
            m_message = v;
            emit syncMessageChanged();
        }
    }
    // Applies busy, then progress, then message, so an indicator sees up to three separate change
    // signals in that order, one per value that changed.
    void set(bool busy, double progress, const QString& message)
    {
        setIsSyncing(busy);
        setSyncProgress(progress);
        setSyncMessage(message);
    }

signals:
    void isSyncingChanged();
    void syncProgressChanged();
    void syncMessageChanged();

private:
    bool m_busy = false;
    double m_progress = 0.0;
    QString m_message;
};
