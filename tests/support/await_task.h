#pragma once
// Runs a task to its end on a nested event loop and answers its value, or
// rethrows what it threw, so the test fails where it would otherwise wait
// for ever (QCoro::waitFor never returns when its task throws). QtTest
// reports the escaped exception as the test's failure.
//
// What the running task writes lives in state the driving coroutine shares:
// with a time limit, the helper may return while the task still runs, and
// the task then finishes into that state, not into a stack frame gone.

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace await_task_detail {

template<typename T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

// `Awaited` is QCoro::Task<T> (moved into this frame) or QCoro::Task<T>&
// (the caller's task, which outlives the wait).
template<typename T, typename Awaited>
QCoro::Task<void> drive(Awaited task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value = co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}

template<typename T, typename Awaited>
T wait(Awaited&& task, std::optional<std::chrono::milliseconds> limit)
{
    auto outcome = std::make_shared<Outcome<T>>();
    QEventLoop loop;
    outcome->loop = &loop;
    auto running = drive<T, Awaited>(std::forward<Awaited>(task), outcome);
    if (!outcome->done) {
        if (limit)
            QTimer::singleShot(*limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    outcome->loop = nullptr;
    if (!outcome->done)
        throw std::runtime_error("the task did not finish within " + std::to_string(limit->count()) + " ms");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace await_task_detail

template<typename T>
T awaitTask(QCoro::Task<T>&& task)
{
    return await_task_detail::wait<T, QCoro::Task<T>>(std::move(task), std::nullopt);
}

// A task the test keeps (e.g. to look at it again afterwards).
template<typename T>
T awaitTask(QCoro::Task<T>& task)
{
    return await_task_detail::wait<T, QCoro::Task<T>&>(task, std::nullopt);
}

// Fails (throws) when the task has not finished within `limit`: for a task
// whose end depends on something outside the test's control.
template<typename T>
T awaitTask(QCoro::Task<T>&& task, std::chrono::milliseconds limit)
{
    return await_task_detail::wait<T, QCoro::Task<T>>(std::move(task), limit);
}
