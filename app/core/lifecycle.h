#pragma once
#include <QObject>

// Hooks the service registry runs: onInit when an instance is registered,
// onClose when it is removed (its route left the stack).
class Lifecycle {
public:
    virtual ~Lifecycle() = default;
    virtual void onInit() {}
    virtual void onClose() {}
};

// Base of every screen controller and long-lived service.
class Controller : public QObject, public Lifecycle {
    Q_OBJECT
public:
    explicit Controller(QObject* parent = nullptr) : QObject(parent) {}
};
