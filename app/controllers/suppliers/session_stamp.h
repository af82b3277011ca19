#pragma once
// The session a task of the suppliers and restock pages started in: the
// session generation and the business. After each wait the task asks
// `current()` and drops its result when either moved on.

#include <QString>

#include "storage/session_manager.h"

struct SessionStamp {
    quint64 generation = SessionManager::sessionGeneration();
    QString businessId = SessionManager::getBusinessId();
    bool current() const
    {
        return generation == SessionManager::sessionGeneration() && businessId == SessionManager::getBusinessId();
    }
};
