#pragma once

#include <QtQml/qqmlregistration.h>

class QObject;
class QQmlEngine;
class QJSEngine;

// The QML singletons (QML_SINGLETON) are the one C++ instance of the
// process in every engine (the tests run several): C++ keeps it, no engine
// deletes it. A singleton's `create(QQmlEngine*, QJSEngine*)` returns
// qmlSingleton(instance()), or qmlProcessObject<T>() for an object that only
// QML asks for. Qt 6.4 asks create() only of a class that cannot be
// default-constructed from outside: it builds one of any other, per engine.
// A singleton with an instance() therefore keeps its constructors private;
// the stateless helpers that only QML uses (Services, Dialogs, AppColor, ...)
// are then simply one per engine.
namespace QmlSingleton {
void keepInCpp(QObject* object);
} // namespace QmlSingleton

template<typename T>
T* qmlSingleton(T* instance)
{
    QmlSingleton::keepInCpp(instance);
    return instance;
}

// One object of T for the life of the process, made on first use; QML's
// type registry holds the pointer until the process ends.
template<typename T>
T* qmlProcessObject()
{
    static T* const object = new T();
    return qmlSingleton(object);
}
