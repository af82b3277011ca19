// A stand-in plugin library: built once per plugin name, it takes the
// registrar's messenger and sets up the plugin's channel, which is all that
// the host and the engine can observe of a plugin. The real plugins are
// Qt-based and cannot be built for Windows here.
#include "native_plugins.h"

#include <cstdint>

namespace {

// The stand-in answers every call with an empty reply.
void HandleMessage(VendrovaMessengerRef messenger, const char*, const uint8_t*, size_t,
                   VendrovaMessageResponseHandle response, void*)
{
    VendrovaMessengerSendResponse(messenger, response, nullptr, 0);
}

} // namespace

extern "C" void VENDROVA_STAND_IN_REGISTER_FUNCTION(VendrovaPluginRegistrarRef registrar)
{
    VendrovaMessengerRef messenger = VendrovaPluginRegistrarGetMessenger(registrar);
    VendrovaMessengerSetCallback(messenger, VENDROVA_STAND_IN_CHANNEL, &HandleMessage, nullptr);
}
