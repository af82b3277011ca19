// Headers nearly every test includes (QtTest alone brings all of QtCore),
// parsed once into one precompiled header that every test program reuses.
// Every test still includes what it uses itself.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QtTest>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
