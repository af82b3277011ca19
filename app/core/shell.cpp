/*
 * Forwards each static Shell call to the one installed backend, kept in a function-local static
 * pointer. With none installed, queries give false or nullptr and the holds do nothing.
 */
#include "core/shell.h"

namespace {
Shell::Backend*& installed()
{
    // Starts empty, so every call before install() takes the no-shell path.
    static Shell::Backend* backend = nullptr;
    return backend;
}
} // namespace

void Shell::install(Backend* backend)
{
    installed() = backend;
}

bool Shell::isShown()
{
    return installed() && installed()->isShown();
}

QObject* Shell::showDialog(const QUrl& component, const QVariantMap& properties)
{
    return installed() ? installed()->showDialog(component, properties) : nullptr;
}

void Shell::holdServiceRoutes()
{
    if (installed())
        installed()->holdServiceRoutes();
}

void Shell::releaseServiceRoutes(bool showWaiting)
{
    if (installed())
        installed()->releaseServiceRoutes(showWaiting);
}
