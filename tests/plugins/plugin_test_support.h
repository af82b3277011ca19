#pragma once
// A plugin registrar of our own for tests: a messenger of its own, no
// window, and the plugins kept alive until it goes (before the messenger).

#include <QTest>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>
#include <qcoro/qcorotask.h>

#include "await_task.h"

#include "engine/embedding.h"
#include "engine/method_channel.h"
#include "services/platform/platform_channels.h"

class TestRegistrar : public engine::PluginRegistrar {
public:
    // Points the app's channels at this registrar's messenger.
    TestRegistrar() { PlatformChannels::setMessenger(&m_messenger); }
    ~TestRegistrar() override { m_plugins.clear(); }

    engine::BinaryMessenger* messenger() override { return &m_messenger; }
    QWindow* window() override { return nullptr; }
    void addPlugin(std::shared_ptr<void> plugin) override { m_plugins.push_back(std::move(plugin)); }
    int pluginCount() const { return int(m_plugins.size()); }

private:
    engine::BinaryMessenger m_messenger;
    std::vector<std::shared_ptr<void>> m_plugins;
};
