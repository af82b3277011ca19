#pragma once
// One queued change that the push could not deliver: what it was, why it
// failed, and the payload as the push sent it (or would have sent it).

#include <QString>
#include <nlohmann/json.hpp>

struct SyncFailureItem {
    QString targetTable;
    QString action;
    QString recordId;
    QString error;
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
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
};

// A JSON value as text: a string as itself, anything else as its JSON form.
QString jsonValueText(const nlohmann::ordered_json& value);
