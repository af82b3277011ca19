#pragma once
// One queued change that the push could not deliver: what it was, why it
// failed, and the payload as the push sent it (or would have sent it).

#include <QString>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"

struct SyncFailureItem {
    QString targetTable;
    QString action;
    QString recordId;
    QString error;
    Json payload = Json::object();
    // The queue row that failed (0 when not known), so that it can be
    // discarded.
    qint64 queueId = 0;
    // Refused in a way another attempt will not change (a 4xx, a file that
    // is gone); otherwise the change could not be sent and goes again.
    bool refusedForGood = false;

    // The change named for a person ("Product/Service (Rice 5kg)").
    QString readableTitle() const;
    // The title, ": " and the error.
    QString toString() const;

    // Whether the member may discard it. A sale (a "marketplace_checkout"
    // row) never: the sale was made and paid at the counter, and the
    // backend has no version of it to take its place; it stays in the sales
    // history and its queue row is sent again at every push.
    bool discardable() const { return isDiscardable(targetTable); }
    static bool isDiscardable(const QString& targetTable);
};

// A JSON value as text: a string as itself, anything else as its JSON form.
QString jsonValueText(const Json& value);
