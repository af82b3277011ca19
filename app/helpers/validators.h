#pragma once
#include <QString>

// The form of an e-mail address: local part, "@", a domain label, "." and a
// letter suffix, matched from the start only (what follows is not examined).
bool isEmailValid(const QString& text);
