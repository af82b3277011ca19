#pragma once
// The session (user and business) a task of a page started in. A task takes
// one before its first wait and asks current() after each: once the user
// signed out, another signed in or the business was switched, it drops what
// it would show or store.

#include <QString>

#include "storage/session_manager.h"

struct SessionScope {
    quint64 generation = SessionManager::sessionGeneration();
    QString userId = SessionManager::getUserId();
    QString businessId = SessionManager::getBusinessId();

    bool current() const
    {
        return SessionManager::sessionGeneration() == generation && SessionManager::getUserId() == userId
               && SessionManager::getBusinessId() == businessId;
    }
};
