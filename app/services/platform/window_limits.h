#pragma once
// The main window's working limits once start-up is over: resizable and
// maximizable, at most 9999 × 9999, at least 200 × 200, 1200 × 800 and
// centred. The splash applies them, and the onboarding again when it ends.

#include <QString>
#include <qcoro/qcorotask.h>

// Each step is awaited in that order. A failing window manager must not keep
// the user where they are: the error is logged under `who` and the caller
// goes on.
QCoro::Task<void> applyMainWindowLimits(QString who);
