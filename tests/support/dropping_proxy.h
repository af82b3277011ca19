#pragma once
// A raw TCP relay on 127.0.0.1 in front of another local port that can
// close every n-th connection as soon as it is accepted, before a byte is
// read: the client sees its connection reset or closed without an answer.
// It can also cut every m-th relayed connection once the server has handled
// a request on it: the request reaches the server, and the connection is
// reset as the answer starts to come back, so the client never gets it.
// Used to test how the app survives a network that drops connections.

#include <atomic>
#include <memory>

class DroppingProxy {
public:
    // Relays to 127.0.0.1:`targetPort`; `dropEvery` 0 relays everything.
    DroppingProxy(int targetPort, int dropEvery);
    ~DroppingProxy();
    DroppingProxy(const DroppingProxy&) = delete;
    DroppingProxy& operator=(const DroppingProxy&) = delete;

    int port() const;
    void setDropEvery(int n);
    // Every m-th connection that is relayed loses its first answer; 0 none.
    void setCutAnswerEvery(int m);
    int accepted() const;
    int dropped() const;
    // Answers cut after the server had handled the request.
    int cut() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
