// Headers most test programs include: parsed once for all of them into one
// precompiled header (a CI build; see tests/CMakeLists.txt). The test
// programs are one file each, so a header of their own would be parsed as
// often as without it. Every test still includes what it uses itself.
#pragma once

#include "app.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "my_app.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "test_env.h"
