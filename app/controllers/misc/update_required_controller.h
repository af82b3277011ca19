/*
 * Declares the update-required page's controller. Every property it exposes notifies through the
 * single changed signal, which the busy flag emits as well.
 */
#pragma once
// The update-required page: the installed version and the download button.

#include <QtQml/qqmlregistration.h>
#include "core/lifecycle.h"
#include "storage/task_guard.h"

#include <qcoro/qcorotask.h>

class UpdateRequiredController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit UpdateRequiredController(QObject* parent = nullptr);
    void onInit() override;
    void onClose() override;

    QString installedVersion() const { return m_installedVersion; }
    bool busy() const { return m_busy; }
    QString title() const;
    QString message() const;

    // "Update App Now" (ignored while busy).
    Q_INVOKABLE void openDownloadLink();
    QCoro::Task<void> launchUpdate();

signals:
    void changed();

private:
    // Filled in onInit; it stays empty until then.
    QString m_installedVersion;
    // Closed in onClose; the tasks it starts check their guard after each await.
    TaskScope m_tasks;
    BusyFlag m_busy{this, &UpdateRequiredController::changed};
};
