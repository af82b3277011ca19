#pragma once
// Dates and times written for people, in local time and in English whatever
// the process locale, with the patterns the order pages use.

#include <QDateTime>
#include <QString>

namespace DateText {

// "Mar 5, 2025" (MMM d, yyyy).
QString date(const QDateTime& when);
// "Mar 5, 2025 • 3:07 PM" (MMM d, yyyy • h:mm a).
QString dateTime(const QDateTime& when);
// "Wed, Mar 5, 2025 • 3:07 PM" (EEE, MMM d, yyyy • h:mm a).
QString weekdayDateTime(const QDateTime& when);
// "Mar 05, 2025 • 03:07 PM" (MMM dd, yyyy • hh:mm a): day and hour padded.
QString paddedDateTime(const QDateTime& when);

} // namespace DateText
