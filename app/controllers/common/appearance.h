#pragma once
// The user's choice of appearance, shared by the account settings page's
// dark-mode switch and the marketplace home's theme button: applied to the
// whole application at once and kept for the next start.

#include <QString>

namespace Appearance {
// Applies "dark" or "light" and stores it ("themeMode") without waiting for
// the write.
void apply(const QString& mode);
} // namespace Appearance
