#pragma once
// The demo's chat over REST: each shopper's conversations with stores
// (two to start with, more from "Message" on a listing page), each demo
// business's inbox with two customers, the message histories, and messages
// sent over REST, to which the other side answers at once. The live side
// (Socket.IO) is not served here.

#include "fake_backend.h"

#include <QHash>
#include <QString>
#include <memory>

class DemoChat {
public:
    // `businessNames`: the marketplace businesses by id, for the
    // conversations that "Message" starts.
    explicit DemoChat(QHash<QString, QString> businessNames);
    void install(FakeBackend& backend) const;

private:
    struct State;
    std::shared_ptr<State> d;
};
