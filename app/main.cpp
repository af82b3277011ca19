// The application's entry, called by the engine once it runs.
#include "engine/app_entry.h"
#include "startup.h"

extern "C" __attribute__((visibility("default"))) int vendrova_app_main(engine::AppContext* context)
{
    return startApplication(context);
}
