/*
 * Fake backend answers and the cases that picture the chat pages. Each case gives a route and its
 * arguments, a window size, a fixture that loads the backend's answers, chatSignedIn to run before
 * the route opens, and a settle time. Two detail cases also wait on chatWithFailedMessage, which
 * sends through the page's controller and relies on the fixture's failing POST.
 */
#pragma once
// The gallery's pictures of chat: the inboxes and a conversation.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// The chat pages: a shopper's conversations, a business's inbox and one
// conversation with both sides' messages (long ones wrap); no realtime
// connection, so the indicator shows offline.
void chatFixture(FakeBackend& b)
{
    // The third conversation carries only an id, so the list also draws an entry with no name,
    // message or time; the business inbox below does the same with c5.
    b.on("GET", "/api/chat/user/conversations", 200,
         R"({"status":"success","data":[{"id":"c1","business_name":"Mama Put Provisions","last_message":"Yes, same day before 4 PM.","updated_at":"2025-03-05T14:07:00Z"},)"
         R"({"id":"c2","business_name":"Accra Fresh Mart","last_message":"Fresh tilapia arrived this morning, and plenty of it for the weekend market.","updated_at":"2025-03-05T09:05:00Z"},)"
         R"({"id":"c3"}]})");
    b.on("GET", "/api/chat/business/conversations", 200,
         R"({"status":"success","data":[{"id":"c4","customer_name":"Chioma Eze","last_message":"Is the 5 kg bag of rice back in stock?","updated_at":"2025-03-05T12:40:00Z"},{"id":"c5"}]})");
    // Exactly three messages: chatWithFailedMessage waits for this count before it sends.
    b.on("GET", "/api/chat/conversations/c1/messages", 200,
         R"({"status":"success","data":[)"
         R"({"id":"m-1","conversation_id":"c1","sender_type":"USER","sender_id":"u-1","content":"Hello! Do you deliver to Yaba?","created_at":"2025-03-05T13:55:00Z"},)"
         R"({"id":"m-2","conversation_id":"c1","sender_type":"BUSINESS","sender_id":"b-1","content":"Yes, same day before 4 PM. Orders placed after that arrive the next morning, and delivery is free above 20,000.00.","created_at":"2025-03-05T14:01:00Z"},)"
         R"({"id":"m-3","conversation_id":"c1","sender_type":"USER","sender_id":"u-1","content":"Great, thank you!","created_at":"2025-03-05T14:07:00Z"}]})");
    // c9's history is empty, for the empty conversation case.
    b.on("GET", "/api/chat/conversations/c9/messages", 200, R"({"status":"success","data":[]})");
    // Every send to c1 fails with 500, which is what lets chatWithFailedMessage find its message
    // marked Failed.
    b.on("POST", "/api/chat/conversations/c1/messages", 500, R"({"status":"error"})");
}

// A conversation with a message far too long for its bubble: shown cut.
void chatLongMessageFixture(FakeBackend& b)
{
    // Starts from the whole chat fixture so the lists and other conversations still answer; c7 is
    // added on top.
    chatFixture(b);
    const QString sentence = QStringLiteral("Our full price list for the week: rice, beans, garri, yam, plantain, palm oil and "
                                            "groundnut oil, each in bags of 5, 10 and 25 kg. ");
    // One message's content is 400 copies of the sentence; it is built as JSON objects and
    // serialized compactly below.
    const QJsonObject message{{"id", "m-1"},
                              {"conversation_id", "c7"},
                              {"sender_type", "BUSINESS"},
                              {"sender_id", "b-1"},
                              {"content", sentence.repeated(400)},
                              {"created_at", "2025-03-05T14:01:00Z"}};
    const QJsonObject reply{{"id", "m-2"},
                            {"conversation_id", "c7"},
                            {"sender_type", "USER"},
                            {"sender_id", "u-1"},
                            {"content", "Thank you!"},
                            {"created_at", "2025-03-05T14:07:00Z"}};
    b.on("GET", "/api/chat/conversations/c7/messages", 200,
         QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonArray{message, reply}}}).toJson(QJsonDocument::Compact));
}

QCoro::Task<void> chatSignedIn()
{
    co_await signedIn();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Replaces the session with a token valid for an hour whose subject, u-1, is the sender_id of
    // the fixtures' USER messages.
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-1"}}));
}

// A message that could not be sent, with its retry: written once the
// history is shown; pictured once it is marked failed.
bool chatWithFailedMessage()
{
    // Polled as the case's ready check; it stays false until the c1 controller exists and has
    // finished loading.
    auto* c = ServiceRegistry::instance().find<ChatDetailController>(QStringLiteral("c1"));
    if (!c || c->loading())
        return false;
    // With the three fixture messages listed, it sends one; once a fourth is listed, this guard
    // stops further sends.
    if (c->messages()->count() == 3)
        c->send(QStringLiteral("Can I pay on delivery?"));
    // True once the fourth message is in state Failed.
    return c->messages()->count() == 4 && c->messages()->at(3).state == ChatMessage::Failed;
}

QList<GalleryCase> chatCases()
{
    // Fields follow GalleryCase's order: route, arguments, window size, fixture, before, settle ms
    // and picture name. The detail cases pass {} for widget, page and page properties to reach
    // ready. The empty list case replaces chatFixture with a lambda that answers an empty user
    // list.
    return QList<GalleryCase>{
        {"/chat-list", {}, {450, 800}, chatFixture, chatSignedIn, 1200, "chat-list-450"},
        {"/chat-list", {}, {1400, 800}, chatFixture, chatSignedIn, 1200, "chat-list-1400"},
        {"/chat-list", {{"is_business", true}}, {1000, 800}, chatFixture, chatSignedIn, 1200, "chat-inbox-business"},
        {"/chat-list", {}, {450, 800}, [](FakeBackend& b) { b.on("GET", "/api/chat/user/conversations", 200, R"({"status":"success","data":[]})"); },
         chatSignedIn, 1000, "chat-list-empty-450"},
        {"/chat-detail", {{"conversation_id", "c1"}, {"title", "Mama Put Provisions"}, {"is_business", false}}, {450, 800},
         chatFixture, chatSignedIn, 800, "chat-detail-450", {}, {}, {}, chatWithFailedMessage},
        {"/chat-detail", {{"conversation_id", "c1"}, {"title", "Mama Put Provisions"}, {"is_business", false}}, {1400, 800},
         chatFixture, chatSignedIn, 800, "chat-detail-1400", {}, {}, {}, chatWithFailedMessage},
        {"/chat-detail", {{"conversation_id", "c9"}, {"title", ""}, {"is_business", true}}, {450, 800},
         chatFixture, chatSignedIn, 1200, "chat-detail-empty-450"},
        {"/chat-detail", {{"conversation_id", "c7"}, {"title", "Mama Put Provisions"}, {"is_business", false}}, {450, 800},
         chatLongMessageFixture, chatSignedIn, 800, "chat-detail-long-450"},
        {"/chat-detail", {{"conversation_id", "c7"}, {"title", "Mama Put Provisions"}, {"is_business", false}}, {1400, 800},
         chatLongMessageFixture, chatSignedIn, 800, "chat-detail-long-1400"},
    };
}
