#include "startup.h"

#include "engine/app_entry.h"

int startApplication(engine::AppContext* context)
{
    Q_UNUSED(context);
    return 0;
}
