/*
 * Relays TCP connections on loopback to a target port, with faults injected on the accept path.
 * One thread accepts, polling with a 100 ms timeout so it notices stop. It resets every
 * dropEvery-th accepted connection and hands each other one to its own relay thread. A relay is
 * marked to lose its first answer when its connection is the cutEvery-th one relayed. The counters
 * are atomics so tests can read them while the threads run. stop ends the accept thread, the only
 * one adding to the relay list, before joining the relays.
 */
#include "dropping_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

struct DroppingProxy::Impl {
    int listenFd = -1;
    int port = 0;
    int targetPort = 0;
    std::atomic<int> dropEvery{0};
    std::atomic<int> cutEvery{0};
    std::atomic<int> accepted{0};
    std::atomic<int> dropped{0};
    std::atomic<int> relayed{0};
    std::atomic<int> cut{0};
    std::atomic<bool> stopping{false};
    std::thread acceptThread;
    std::mutex mutex;
    std::vector<std::thread> relays;

    // Resets a connection: the peer must not take it for a clean end.
    static void reset(int fd)
    {
        // A zero linger time makes close send a reset instead of an orderly end.
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }

    // Relays between the client `a` and the server `b`. With `cutAnswer`,
    // the first bytes the server sends back (its answer to a request it has
    // handled) are not passed on: the client's connection is reset instead.
    void relay(int a, int b, bool cutAnswer)
    {
        char buf[16384];
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        while (!stopping) {
            // The 200 ms timeout bounds how long an idle relay takes to see the stop flag; an
            // interrupted poll just retries.
            const int n = ::poll(fds, 2, 200);
            if (n < 0 && errno != EINTR)
                break;
            if (n <= 0)
                continue;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // Zero bytes or fewer means one side closed or failed, and both sockets are then
                // closed below.
                const ssize_t got = ::recv(fds[i].fd, buf, sizeof buf, 0);
                if (got <= 0) {
                    done = true;
                    break;
                }
                // Index 1 is the server's side, so the first bytes back from it trigger the cut.
                // The early return skips the closes at the end because both sockets are closed
                // here.
                if (cutAnswer && i == 1) {
                    ++cut;
                    reset(a);
                    ::close(b);
                    return;
                }
                ssize_t sent = 0;
                while (sent < got) {
                    // The loop covers partial sends; MSG_NOSIGNAL keeps a closed peer from raising
                    // SIGPIPE.
                    const ssize_t w = ::send(fds[1 - i].fd, buf + sent, size_t(got - sent), MSG_NOSIGNAL);
                    if (w <= 0) {
                        done = true;
                        break;
                    }
                    sent += w;
                }
            }
            if (done)
                break;
        }
        ::close(a);
        ::close(b);
    }

    void acceptLoop()
    {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int client = ::accept(listenFd, nullptr, nullptr);
            if (client < 0)
                continue;
            // Counts every accepted connection, dropped ones included: with dropEvery 3, the 3rd,
            // 6th and 9th are reset.
            const int nth = ++accepted;
            const int every = dropEvery;
            if (every > 0 && nth % every == 0) {
                ++dropped;
                // Reset rather than a clean close: the client must not take
                // it for an empty answer.
                reset(client);
                continue;
            }
            const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(uint16_t(targetPort));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // When the target cannot be reached, the client is closed plainly rather than reset,
            // and it counts as neither dropped nor relayed.
            if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                if (upstream >= 0)
                    ::close(upstream);
                ::close(client);
                continue;
            }
            const int cutting = cutEvery;
            // relayed only advances while cutting is on, because of the short circuit. With
            // cutEvery 2, the 2nd and 4th connections relayed from then on lose their answer.
            const bool cutAnswer = cutting > 0 && ++relayed % cutting == 0;
            std::lock_guard lock(mutex);
            relays.emplace_back([this, client, upstream, cutAnswer] { relay(client, upstream, cutAnswer); });
        }
    }
};

DroppingProxy::DroppingProxy(int targetPort, int dropEvery)
    : d(std::make_unique<Impl>())
{
    d->targetPort = targetPort;
    d->dropEvery = dropEvery;
    d->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(d->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(d->listenFd, 64) != 0)
        throw std::runtime_error("DroppingProxy: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    d->port = ntohs(addr.sin_port);
    // Started last, once the listening socket and its port are ready.
    d->acceptThread = std::thread([this] { d->acceptLoop(); });
}

DroppingProxy::~DroppingProxy()
{
    stop();
}

void DroppingProxy::stop()
{
    // The exchange makes repeat calls do nothing, such as the destructor after an explicit stop.
    if (d->stopping.exchange(true))
        return;
    if (d->acceptThread.joinable())
        d->acceptThread.join();
    ::close(d->listenFd);
    // Each relay thread ends within one 200 ms poll of seeing the flag.
    std::lock_guard lock(d->mutex);
    for (auto& t : d->relays)
        t.join();
}

int DroppingProxy::port() const { return d->port; }
// Read once per accepted connection, so a change applies from the next one.
void DroppingProxy::setDropEvery(int n) { d->dropEvery = n; }
void DroppingProxy::setCutAnswerEvery(int m) { d->cutEvery = m; }
int DroppingProxy::cut() const { return d->cut; }
int DroppingProxy::accepted() const { return d->accepted; }
int DroppingProxy::dropped() const { return d->dropped; }
