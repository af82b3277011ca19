#pragma once
// The demo's chat over REST: each shopper's conversations with stores
// (two to start with, more from "Message" on a listing page), each demo
// business's inbox with two customers (beside the shoppers who wrote to it;
// a store created while the demo runs starts empty), the message
// histories, and messages
// sent over REST, to which the other side answers at once.
//
// The live side: startLive() runs the Socket.IO server of
// socket/demo_socket_server.js with node. A connection joins the rooms of
// the conversations its token may read; a message sent over it is stored
// (the REST history shows it), sent to the conversation's room, and the
// other side answers a moment later, stored and sent to the room too.

#include "fake_backend.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class DemoChat {
public:
    // `businessNames`: the marketplace businesses by id, for the
    // conversations that "Message" starts.
    explicit DemoChat(QHash<QString, QString> businessNames);
    // The name a business sees for a shopper it writes to first ("" when
    // unknown: "Customer"). Set before install.
    using CustomerName = std::function<QString(const QString& userId)>;
    void setCustomerNames(CustomerName name);
    void install(FakeBackend& backend) const;
    // Starts the live chat server and waits until it listens: its address
    // ("http://127.0.0.1:<port>"), or empty (with the reason on stderr) when
    // node or the server's npm packages are missing. Needs the event loop
    // of the main thread; the server ends with this program.
    QString startLive(int port = 0);
    // The delay of the other side's answer over the live connection.
    static constexpr int kLiveReplyDelayMs = 1200;

private:
    struct State;
    std::shared_ptr<State> d;
};
