#pragma once
// The session a task started in (the signed-in user's session and the
// current business), taken when the task starts and compared after each
// await: once either has moved on, the task drops its result.

#include <QString>

#include "storage/session_manager.h"

struct SessionMark {
    quint64 generation = SessionManager::sessionGeneration();
    QString businessId = SessionManager::getBusinessId();

    bool current() const
    {
        return generation == SessionManager::sessionGeneration() && businessId == SessionManager::getBusinessId();
    }
};
