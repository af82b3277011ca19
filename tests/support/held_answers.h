#pragma once
// Answers of the fake backend that leave only when the test lets them go:
// a race is staged by holding one answer while the test changes the state,
// never by a delay that a loaded machine may outrun.

#include <QSemaphore>
#include <memory>

#include "fake_backend.h"

// Answers that leave only when the test lets them go (release), or when
// the gate is dropped.
class Gate {
public:
    Gate() : m_sem(std::make_shared<QSemaphore>()) {}
    ~Gate() { open(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    FakeHandler hold(FakeResponse response)
    {
        auto sem = m_sem;
        return [sem, response](const RecordedRequest&) {
            sem->acquire();
            return response;
        };
    }
    // The same for the answer `handler` makes when the request arrives.
    FakeHandler holdAnswerOf(FakeHandler handler)
    {
        auto sem = m_sem;
        return [sem, handler](const RecordedRequest& request) {
            FakeResponse response = handler(request);
            sem->acquire();
            return response;
        };
    }
    void release(int n = 1) { m_sem->release(n); }
    // Lets every held answer go (and any later one).
    void open() { m_sem->release(1000); }

private:
    std::shared_ptr<QSemaphore> m_sem;
};
