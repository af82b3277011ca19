#pragma once
// A long-lived service that holds nothing and offers nothing; start-up
// registers it permanently after CustomerService.

#include "core/lifecycle.h"

class VoucherService : public Controller {
    Q_OBJECT
public:
    explicit VoucherService(QObject* parent = nullptr) : Controller(parent) {}
};
