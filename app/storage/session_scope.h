#pragma once
// SessionScope now lives with the one guard of a task's resumptions.
#include "storage/task_guard.h"
