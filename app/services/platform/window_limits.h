#pragma once
// The main window's working limits once start-up is over: resizable and
// maximizable, at most 9999 × 9999, at least 200 × 200, 1200 × 800 (or the
// primary screen's usable area where that is smaller) and centred. The
// splash applies them, and the onboarding again when it ends.

#include <QSize>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Each step is awaited in that order. A failing window manager must not keep
// the user where they are: the error is logged under `who` and the caller
// goes on.
QCoro::Task<void> applyMainWindowLimits(QString who);

// 1200 × 800, clamped to the screen's usable area `available` when known
// (and never below the 200 × 200 minimum).
QSize mainWindowSize(std::optional<QSize> available);
