#pragma once
// A long-lived service that holds nothing and offers nothing; start-up
// registers it permanently as the last service.

#include "core/lifecycle.h"

class DeepLinkService : public Controller {
    Q_OBJECT
public:
    explicit DeepLinkService(QObject* parent = nullptr) : Controller(parent) {}
};
