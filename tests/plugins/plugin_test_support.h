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

// Runs a task to its end on the event loop and answers its value or rethrows
// its error (QCoro::waitFor never returns when the task throws).
template<typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            value = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = run();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("the channel call did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
