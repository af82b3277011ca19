#pragma once
// The pictures and the video of the listing form: the entries as stored (a
// backend address, or a file of the program's media folder until it is
// uploaded), picking one more through the catalogue's file picker within
// the limits, removing one, and the uploads a save makes first.
//
// The form controller owns one and closes it with the page.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "storage/task_guard.h"

class InventoryController;

class ListingMedia : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxImages = 5;
    static constexpr int kMaxVideos = 1;

    explicit ListingMedia(InventoryController* inventory, QObject* parent = nullptr);

    const QStringList& urls() const { return m_urls; }
    // Another picture fits (a video is counted apart).
    bool canAdd() const;
    // The entries of a stored listing (its JSON list of texts); anything
    // else is no media.
    void load(const QString& stored);

    // Opens the picker and adds what was picked, when it still fits. A pick
    // already open, or a closed page, does nothing.
    QCoro::Task<void> pick();
    void remove(int index);
    // The entries a save stores: each local file uploaded first when the
    // computer is online, its address taken in its place; a file whose
    // upload failed (or every file, offline) stays local for the media
    // upload of the push. Nothing when `guard` stopped holding meanwhile.
    QCoro::Task<std::optional<QStringList>> uploadedForSave(TaskGuard& guard);

    // Nothing picked after this is added.
    void close() { m_tasks.close(); }

    // The label of a media chip: the text after the last "/".
    static QString label(const QString& entry);
    static bool isVideo(const QString& entry);

signals:
    void changed();
    // A pick was refused (the form shows `message`).
    void refused(const QString& message);

private:
    static QString tooManyText();

    QPointer<InventoryController> m_inventory;
    QStringList m_urls;
    TaskScope m_tasks;
    BusyFlag m_picking;
};
