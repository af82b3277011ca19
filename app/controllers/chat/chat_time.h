#pragma once
// The clock time shown on a conversation tile and under a chat bubble:
// "9:05 AM", "12:40 PM" in local time, whatever the locale. A text
// without a zone is UTC (the project's one rule for times from outside).
// Nothing for an empty text or one that is not an ISO-8601 time.

#include <QString>

namespace ChatTime {
QString clockText(const QString& iso);
}
