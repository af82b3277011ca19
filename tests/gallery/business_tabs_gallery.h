/*
 * Registers canned backend answers on a FakeBackend for the business home's dashboard, quotes,
 * sales reps and Revenue screens, with a state string choosing a body with rows, an empty list or
 * a failure. The step helpers return closures that run after businessMember has signed a member
 * in: they switch tab through BusinessHomeController, then after a fixed delay drive the QML
 * through objectName look-ups and invokeMethod, or call a controller directly. businessTabCases
 * pairs each answer setup with a step, a window 1200 or 450 wide, a number and a picture name. The
 * ids the steps use (q-1, r-1, ba-1, s-9) are the ones the canned answers carry, so changing one
 * side means changing the other.
 */
#pragma once
// The gallery's pictures of the business tabs: the dashboard's loading and
// failed figures, quotes, sales reps and payouts, revenue, bank accounts,
// the avatar menu and the pull banner.

// (Its includes sit at the top of tst_gallery.cpp: this file is included
// inside that file's unnamed namespace.)

// ---- quotes, sales reps and payouts

// The business's quote requests: "data" (every state), "empty" or "error".
void quotesAnswers(FakeBackend& b, const QString& state)
{
    businessAnswers(b);
    // The empty list is the default, so "empty" and any state not matched below get it with status
    // 200.
    QByteArray body = "{\"status\":\"success\",\"data\":[]}";
    int status = 200;
    if (state == QLatin1String("error")) {
        status = 503;
        // A 503 with an error body; the message text is what the error picture shows.
        body = "{\"status\":\"error\",\"message\":\"The quotes service is unavailable. Try again shortly.\"}";
    } else if (state == QLatin1String("data")) {
        // The rows differ in which fields they carry. The price comes as quoted_price, as
        // quoted_price_cents or not at all. The note sits under customer_notes, request_message or
        // notes. Some rows lack listing_name or currency. One picture therefore shows every status
        // and each of these fallbacks.
        body = "{\"status\":\"success\",\"data\":["
               "{\"id\":\"q-1\",\"status\":\"PENDING\",\"listing_name\":\"Three-tier wedding cake\","
               "\"customer_name\":\"Chioma Eze\",\"customer_notes\":\"White icing with gold leaf, 150 guests, "
               "delivered to Ikoyi on Saturday morning.\",\"created_at\":\"2026-03-04T10:00:00Z\",\"currency\":\"NGN\"},"
               "{\"id\":\"q-2\",\"status\":\"REPLIED\",\"listing_name\":\"Office lunch catering\","
               "\"customer_name\":\"Tunde Bakare\",\"quoted_price\":18500000,\"seller_reply\":\"Includes delivery "
               "and serving staff.\",\"created_at\":\"2026-03-02T09:15:00Z\",\"currency\":\"NGN\"},"
               "{\"id\":\"q-3\",\"status\":\"ACCEPTED\",\"listing_name\":\"Gift hampers (20)\","
               "\"customer_name\":\"Ngozi Obi\",\"quoted_price_cents\":4250000,\"created_at\":\"2026-02-27T14:00:00Z\"},"
               "{\"id\":\"q-4\",\"status\":\"PRICE_QUOTED\",\"customer_name\":\"Emeka Umeh\",\"quoted_price\":270000,"
               "\"request_message\":\"Custom logo print on 50 mugs\",\"created_at\":\"2026-02-25T08:00:00Z\"},"
               "{\"id\":\"q-5\",\"status\":\"REJECTED\",\"listing_name\":\"International shipping\","
               "\"customer_name\":\"Funke Ade\",\"notes\":\"Can you deliver to London?\","
               "\"created_at\":\"2026-02-20T16:45:00Z\"}]}";
    }
    // Registered after businessAnswers, so the quotes route is added on top of the business home's
    // general answers.
    b.on("GET", "/api/quotes/business", status, body);
}

// The business's sales reps: "data", "empty" or "error".
void salesRepsAnswers(FakeBackend& b, const QString& state)
{
    businessAnswers(b);
    QByteArray body = "{\"status\":\"success\",\"data\":[]}";
    int status = 200;
    if (state == QLatin1String("error")) {
        // Unlike the quotes error, this failure keeps HTTP status 200 and is carried only by the
        // body's "status":"error" and message.
        status = 200;
        body = "{\"status\":\"error\",\"message\":\"Sales reps could not be loaded. Try again shortly.\"}";
    } else if (state == QLatin1String("data")) {
        // Currency sits once at the top level, not per row. r-3 has no email or affiliate code, a
        // lower-case name and is_active false. r-1's unpaid commission is the one payoutStep and
        // payoutInProgress pay out.
        body = "{\"status\":\"success\",\"currency\":\"NGN\",\"data\":["
               "{\"id\":\"r-1\",\"user_name\":\"Dayo Bello\",\"user_email\":\"dayo@vendrova.test\","
               "\"affiliate_code\":\"DAYO10\",\"unpaid_commission\":1234550,\"is_active\":true},"
               "{\"id\":\"r-2\",\"user_name\":\"Halima Musa\",\"user_email\":\"halima@vendrova.test\","
               "\"affiliate_code\":\"HALIMA5\",\"unpaid_commission\":0,\"is_active\":true},"
               "{\"id\":\"r-3\",\"user_name\":\"segun alabi\",\"unpaid_commission\":45000,\"is_active\":false}]}";
    }
    // Like the quotes answer, this route is added after businessAnswers.
    b.on("GET", "/api/staff/sales-reps", status, body);
}

// The Revenue tab's answers with the payout bank accounts `banks` ("none",
// "pending", "verified"), the bank sheets' look-ups and a rep's permit PIN
// (opened with billingTab, below).
void bankAnswers(FakeBackend& b, const QString& banks, qint64 balance = 1250075)
{
    businessAnswers(b);
    // staff_id "s-9" here is the id in the permit-code path registered at the end of this
    // function.
    b.on("GET", "/api/business-orders/dashboard-stats", 200,
         "{\"status\":\"success\",\"data\":{\"business_currency\":\"NGN\",\"affiliate_code\":\"ADA-REP-07\","
         "\"staff_id\":\"s-9\"}}");
    // The wallet balance is filled in with arg; the default 1250075 applies unless a case passes
    // another, as the nothing-to-claim case does with 0.
    b.on("GET", "/api/payments/wallet/list", 200,
         QStringLiteral("{\"status\":\"success\",\"data\":[{\"id\":\"w-ngn\",\"currency\":\"NGN\",\"balance_cents\":%1}]}")
             .arg(balance)
             .toUtf8());
    // One transaction marks itself with is_credit and the other with type DEBIT, so both ways of
    // telling direction are exercised.
    b.on("GET", "/api/payments/wallet/transactions", 200,
         "{\"status\":\"success\",\"data\":[{\"is_credit\":true,\"amount_cents\":150000,\"description\":\"Referral "
         "commission: Premium Parboiled Rice 50kg\",\"created_at\":\"2026-03-05T14:07:00Z\"},"
         "{\"type\":\"DEBIT\",\"amount_cents\":2500,\"description\":\"Payout\",\"created_at\":\"2026-03-04T09:00:00Z\"}]}");
    // "none" and any unrecognised value leave the bank list empty.
    QByteArray list = "[]";
    if (banks == QLatin1String("pending"))
        list = "[{\"id\":\"ba-1\",\"status\":\"PENDING\",\"bank_name\":\"Guaranty Trust Bank\",\"account_number\":"
               "\"0123456789\",\"account_name\":\"ADA'S CORNER STORE LTD\",\"currency\":\"NGN\",\"country\":\"NG\","
               "\"bank_code\":\"058\"}]";
    else if (banks == QLatin1String("verified"))
        list = "[{\"id\":\"ba-2\",\"status\":\"VERIFIED\",\"is_verified\":true,\"bank_name\":\"Barclays\",\"account_number\":"
               "\"GB29NWBK60161331926819\",\"account_name\":\"Ada Lovelace\",\"currency\":\"NGN\",\"country\":\"GB\","
               "\"bank_code\":\"BARCGB22\",\"routing_code\":\"20-00-00\",\"swift_code\":\"BARCGB22\","
               "\"beneficiary_address\":\"1 Churchill Place, London\"}]";
    // The chosen list is spliced into the envelope by QByteArray concatenation, so list must stay
    // valid JSON on its own.
    b.on("GET", "/api/payments/banks", 200, "{\"status\":\"success\",\"data\":" + list + "}");
    b.on("GET", "/api/payments/withdrawals", 200, "{\"status\":\"success\",\"data\":[]}");
    b.on("GET", "/api/business/currencies", 200, "{\"status\":\"success\",\"data\":[{\"code\":\"NGN\"}]}");
    b.on("GET", "/api/kyc/status", 200, "{\"status\":\"success\",\"data\":{\"user_kyc_status\":\"VERIFIED\"}}");
    b.on("GET", "/api/payments/banks/supported-countries", 200,
         "{\"status\":\"success\",\"data\":[{\"code\":\"NG\",\"name\":\"Nigeria\",\"currency\":\"NGN\"},"
         "{\"code\":\"GB\",\"name\":\"United Kingdom\",\"currency\":\"GBP\"},"
         "{\"code\":\"US\",\"name\":\"United States\",\"currency\":\"USD\"}]}");
    // The supported-bank list is chosen per request from the query's country. "GB" gets one pair
    // of banks; any other country, or none, gets the other pair, whose codes include the pending
    // account's bank_code.
    b.on("GET", "/api/payments/banks/supported-list", [](const RecordedRequest& r) {
        return FakeResponse::json(
            r.query.value("country") == QLatin1String("GB")
                ? QByteArray("{\"status\":\"success\",\"data\":[{\"code\":\"BARCGB22\",\"name\":\"Barclays\"},"
                             "{\"code\":\"MIDLGB22\",\"name\":\"HSBC UK\"}]}")
                : QByteArray("{\"status\":\"success\",\"data\":[{\"code\":\"044\",\"name\":\"Access Bank\"},"
                             "{\"code\":\"058\",\"name\":\"Guaranty Trust Bank\"}]}"));
    });
    // Answered with a fixed code, which permitShown's request causes to be displayed.
    b.on("POST", "/api/staff/s-9/permit-code", 200, "{\"status\":\"success\",\"code\":\"482913\"}");
}

// A sheet of the bank section: the add/modify sheet (for the account shown
// when `modify`) or the verify sheet.
std::function<void()> bankSheet(QString which)
{
    // which is captured by value, so the closure outlives the QString passed to bankSheet.
    return [which] {
        auto* section = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("bankAccountSection"));
        // Nothing happens if the Revenue tab's bank section is not built yet.
        if (!section)
            return;
        // The verify sheet is opened for "ba-1", the account that only the "pending" bank answers
        // carry. The cases pair it with bankAnswers(b, "pending").
        if (which == QLatin1String("verify"))
            QMetaObject::invokeMethod(section, "openVerifySheet", Q_ARG(QVariant, QStringLiteral("ba-1")));
        else
            QMetaObject::invokeMethod(section, "openAccountSheet",
                                      Q_ARG(QVariant, which == QLatin1String("modify") ? section->property("account")
                                                                                      : QVariant()));
    };
}

// The sales rep's permit PIN requested.
std::function<void()> permitShown()
{
    // The closure does nothing when no PaymentsController is registered.
    return [] {
        // The wallet balance in cents is handed to requestPermit as a double, so the request
        // reflects the balance bankAnswers set (1250075 by default).
        if (auto* c = ServiceRegistry::instance().find<PaymentsController>())
            c->permit()->requestPermit(double(c->balanceCents()));
    };
}

// The tab `key` of an administrator's business home, then `then`.
std::function<QCoro::Task<void>()> businessTab(QString key, std::function<void()> then = {})
{
    // Every tab case signs in as an ADMIN; the tab switch runs inside businessMember's callback,
    // after that sign-in.
    return businessMember(QStringLiteral("ADMIN"), QStringLiteral("Ada Lovelace"), [key, then] {
        if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
            home->navigateToTabKey(key);
        // then is scheduled 700 ms after the switch even when no BusinessHomeController was found;
        // an empty function schedules nothing.
        if (then)
            later(700, then);
    });
}

// ---- the Revenue tab

// The business wallet in NGN with its activity and a verified account
// ("data"), no wallet and nothing else ("empty"), or every load failing
// ("error").
void billingAnswers(FakeBackend& b, const QString& state)
{
    // The "error" and "empty" states differ only in the four wallet paths. Currencies, KYC status
    // and the fee lookup are answered the same in all three states.
    businessAnswers(b);
    // A shorthand for GET routes; it captures b by reference and is used only inside this
    // function.
    const auto answer = [&b](const char* path, int status, const QByteArray& body) {
        b.on("GET", QString::fromLatin1(path), status, body);
    };
    const QByteArray empty = "{\"status\":\"success\",\"data\":[]}";
    if (state == QLatin1String("error")) {
        // All four wallet loads fail with 503 and this body, so the error picture has no part of
        // the wallet that loaded.
        const QByteArray down = "{\"status\":\"error\",\"message\":\"Service unavailable\"}";
        for (const char* path : {"/api/payments/wallet/list", "/api/payments/wallet/transactions", "/api/payments/banks",
                                 "/api/payments/withdrawals"})
            answer(path, 503, down);
    } else if (state == QLatin1String("empty")) {
        // Each wallet path returns an empty list, including the wallet list, so there is no wallet
        // at all.
        for (const char* path : {"/api/payments/wallet/list", "/api/payments/wallet/transactions", "/api/payments/banks",
                                 "/api/payments/withdrawals"})
            answer(path, 200, empty);
    } else {
        answer("/api/payments/wallet/list", 200,
               "{\"status\":\"success\",\"data\":[{\"id\":\"w-1\",\"currency\":\"NGN\",\"balance_cents\":1254050}]}");
        // The rows mix is_credit and type, give one amount as a string ("129995"), and include a
        // description long enough to be cut short. One row has no description or created_at, and
        // one has a zero amount.
        answer("/api/payments/wallet/transactions", 200,
               "{\"status\":\"success\",\"data\":["
               "{\"is_credit\":true,\"amount_cents\":4850000,\"description\":\"Sale payout: order #1042\",\"created_at\":\"2025-03-05T14:07:00Z\"},"
               "{\"type\":\"DEBIT\",\"amount_cents\":2500000,\"description\":\"Withdrawal to bank\",\"created_at\":\"2025-03-04T09:30:00Z\"},"
               "{\"type\":\"CREDIT\",\"amount_cents\":\"129995\",\"description\":\"Sale payout: order #1038 with a description long enough to be cut short on a narrow window\",\"created_at\":\"2025-03-02T18:45:00Z\"},"
               "{\"is_credit\":false,\"amount_cents\":5000},"
               "{\"is_credit\":false,\"amount_cents\":0,\"description\":\"Wallet opened\",\"created_at\":\"2025-02-20T08:00:00Z\"}]}");
        // A single account with is_verified true and no status field, unlike the accounts in
        // bankAnswers.
        answer("/api/payments/banks", 200,
               "{\"status\":\"success\",\"data\":[{\"id\":\"bk-1\",\"currency\":\"NGN\",\"bank_name\":\"GTBank\","
               "\"account_number\":\"0123456789\",\"account_name\":\"Ada's Shop Ltd\",\"is_verified\":true}]}");
        answer("/api/payments/withdrawals", 200, empty);
    }
    answer("/api/business/currencies", 200, "{\"status\":\"success\",\"data\":[{\"code\":\"NGN\"}]}");
    answer("/api/kyc/status", 200, "{\"status\":\"success\",\"data\":{\"user_kyc_status\":\"VERIFIED\"}}");
    // The fee is 1.5% of the amount_cents query, floored at 100 and capped at 5000. For 250050,
    // 250050*15/1000 = 3750. For 1000 the result of 15 is raised to 100. For 1254000 the result of
    // 18810 is cut to 5000. A missing or unreadable amount parses as 0 and gives 100.
    b.on("GET", "/api/payments/withdrawals/fee", [](const RecordedRequest& r) {
        const qint64 amount = r.query.value(QStringLiteral("amount_cents")).toLongLong();
        return FakeResponse::json(QStringLiteral("{\"status\":\"success\",\"data\":{\"transfer_fee_cents\":%1}}")
                                      .arg(std::clamp<qint64>(amount * 15 / 1000, 100, 5000))
                                      .toUtf8());
    });
}

// The business wallet whose fee lookup answers a fee below zero.
void unreadableFeeAnswers(FakeBackend& b)
{
    // Everything else is billingAnswers' "data" state, including its balance of 1254050.
    billingAnswers(b, QStringLiteral("data"));
    // The computed fee can never go below 100, so a fixed -500 on the same path is the only way
    // here to get a negative fee.
    b.on("GET", "/api/payments/withdrawals/fee", 200,
         "{\"status\":\"success\",\"data\":{\"transfer_fee_cents\":-500}}");
}

// The Revenue tab of a member in `role`, then `then`.
std::function<QCoro::Task<void>()> billingTab(QString role, std::function<void()> then = {})
{
    // The member's role is the parameter, so the same tab is shown for ADMIN and SALES_REP.
    return businessMember(role, QStringLiteral("Ada Lovelace"), [then] {
        if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
            home->navigateToTabKey(QStringLiteral("billing"));
        // The delay is 900 ms, longer than businessTab's 700.
        if (then)
            later(900, then);
    });
}

// The withdrawal sheet as Withdraw opens it, with `amount` typed, and
// Submit pressed when `submit`.
std::function<void()> withdrawalSheet(QString amount, bool submit)
{
    return [amount, submit] {
        // Both the root and the wallet view may be missing; either way the closure returns before
        // scheduling anything.
        auto* view = MyApp::root() ? MyApp::root()->findChild<QQuickItem*>(QStringLiteral("billingWalletView")) : nullptr;
        if (!view)
            return;
        // Calls the view's own withdraw function, the same one that opens the sheet from the
        // Withdraw button.
        QMetaObject::invokeMethod(view, "withdraw");
        // The case may end first: the timers go with what they look at.
        later(400, view, [view, amount, submit] {
            // The amount field is looked up from the window's content item, not from the view.
            QQuickItem* top = view->window() ? view->window()->contentItem() : nullptr;
            auto* field = top ? top->findChild<QQuickItem*>(QStringLiteral("withdrawalAmount")) : nullptr;
            // If the sheet has not opened within 400 ms, nothing is typed and Submit is never
            // pressed.
            if (!field)
                return;
            // Setting text directly skips key events; the sheet sees the amount as if typed. If
            // 12540 becomes 1254000 cents, the fee caps at 5000 and the total of 1259000 is above
            // the 1254050 balance.
            field->setProperty("text", amount);
            if (submit) {
                // The 600 ms wait after typing gives the fee lookup time to answer before Submit
                // is clicked. It is tied to top, so it is dropped if the window content goes away.
                later(600, top, [top] {
                    if (auto* button = top->findChild<QQuickItem*>(QStringLiteral("withdrawalSubmit")))
                        QMetaObject::invokeMethod(button, "clicked");
                });
            }
        });
    };
}

// A dialog of the quotes page over it, for the first request.
std::function<void()> quotesDialog(QString file)
{
    return [file] {
        // The QuotesController found here is passed to the dialog as its controller property.
        auto* c = ServiceRegistry::instance().find<QuotesController>();
        // The dialog is loaded from the quotes resource folder by file name. quoteId q-1 is the
        // PENDING row of the "data" answers.
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/quotes/") + file),
                          {{"controller", QVariant::fromValue<QObject*>(c)}, {"quoteId", "q-1"}, {"currency", "NGN"}});
    };
}

// The payout of the first rep: its method dialog (as "Pay" opens it), or
// the code dialog of a cash payout.
std::function<void()> payoutStep(bool code)
{
    return [code] {
        // Both the controller and the view must exist; otherwise the closure does nothing.
        auto* c = ServiceRegistry::instance().find<SalesRepsController>();
        auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("salesRepsView"));
        if (!c || !view)
            return;
        // The method dialog is opened through the view's pay function, the same path as the Pay
        // button.
        if (!code) {
            QMetaObject::invokeMethod(view, "pay", Q_ARG(QVariant, QStringLiteral("r-1")));
        } else if (c->beginPayout(QStringLiteral("r-1"))) {
            c->chooseManual();
        }
    };
}

// A wallet payout of the first rep whose code request is on its way: the
// card shows its progress, every "Pay" waits.
std::function<void()> payoutInProgress()
{
    return [] {
        auto* c = ServiceRegistry::instance().find<SalesRepsController>();
        // chooseWallet runs only after beginPayout for r-1 succeeds. The case delays the OTP
        // answer, so the request stays in flight while the picture is taken.
        if (c && c->beginPayout(QStringLiteral("r-1")))
            c->chooseWallet();
    };
}

// Each 450-wide case repeats a 1200-wide one under a name ending in "-narrow". Cases that open a
// sheet or dialog after switching tab carry larger numbers (2200 to 3200, against 1800). Those
// numbers must cover the 700 or 900 ms tab delay plus the sheet's own timers: for withdrawalSheet
// with submit, 900 + 400 + 600 ms pass before the click.
QList<GalleryCase> businessTabCases()
{
    return QList<GalleryCase>{
        // The dashboard while its figures load, and after they failed.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b, 8000); }, businessMember("ADMIN"),
         900, "business-home-loading"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b, 0, 503); }, businessMember("ADMIN"),
         900, "business-home-error-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b, 0, 503); }, businessMember("ADMIN"),
         900, "business-home-error"},
        // The quotes tab: requests in every state, none, a failed load, and
        // its price sheet and rejection dialog.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { quotesAnswers(b, "data"); }, businessTab("quotes"),
         1800, "quotes"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { quotesAnswers(b, "data"); }, businessTab("quotes"),
         1800, "quotes-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { quotesAnswers(b, "empty"); }, businessTab("quotes"),
         1800, "quotes-empty"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { quotesAnswers(b, "empty"); }, businessTab("quotes"),
         1800, "quotes-empty-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { quotesAnswers(b, "error"); }, businessTab("quotes"),
         1800, "quotes-error"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { quotesAnswers(b, "error"); }, businessTab("quotes"),
         1800, "quotes-error-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { quotesAnswers(b, "data"); },
         businessTab("quotes", quotesDialog("QuoteReplySheet.qml")), 2200, "quotes-reply-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { quotesAnswers(b, "data"); },
         businessTab("quotes", quotesDialog("QuoteRejectDialog.qml")), 2200, "quotes-reject-narrow"},
        // The sales reps tab: reps, none, a failed load, and the payout's
        // method and code dialogs.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "data"); },
         businessTab("salesrep"), 1800, "sales-reps"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "data"); },
         businessTab("salesrep"), 1800, "sales-reps-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "empty"); },
         businessTab("salesrep"), 1800, "sales-reps-empty"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "empty"); },
         businessTab("salesrep"), 1800, "sales-reps-empty-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "error"); },
         businessTab("salesrep"), 1800, "sales-reps-error"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "error"); },
         businessTab("salesrep"), 1800, "sales-reps-error-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "data"); },
         businessTab("salesrep", payoutStep(false)), 2200, "sales-reps-payout-method"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "data"); },
         businessTab("salesrep", payoutStep(true)), 2600, "sales-reps-payout-code-narrow"},
        {"/business-home", {}, {1200, 800},
         [](FakeBackend& b) {
             // The reps answers come first; the OTP route is added on top of them.
             salesRepsAnswers(b, "data");
             // The payout code request answers only after 8000 ms, well past the case's 2200, so
             // the card is captured while the request is still pending.
             b.on("POST", "/api/staff/r-1/payout/request-otp", [](const RecordedRequest&) {
                 FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\"}"));
                 r.delay = std::chrono::milliseconds(8000);
                 return r;
             });
         },
         businessTab("salesrep", payoutInProgress()), 2200, "sales-reps-payout-progress"},
        // The Revenue tab: the wallet with its activity, nothing, failed
        // loads, a sales rep's, and the withdrawal sheet (the fee shown; a
        // total above the balance refused).
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN"), 1800, "revenue"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN"), 1800, "revenue-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "empty"); },
         billingTab("ADMIN"), 1800, "revenue-empty"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "empty"); },
         billingTab("ADMIN"), 1800, "revenue-empty-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "error"); },
         billingTab("ADMIN"), 1800, "revenue-error"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "error"); },
         billingTab("ADMIN"), 1800, "revenue-error-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("SALES_REP"), 1800, "revenue-sales-rep"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("SALES_REP"), 1800, "revenue-sales-rep-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN", withdrawalSheet("2500.50", false)), 2600, "revenue-withdrawal"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN", withdrawalSheet("2500.50", false)), 2600, "revenue-withdrawal-narrow"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN", withdrawalSheet("12540", true)), 3200, "revenue-withdrawal-above-balance-narrow"},
        // A fee answer that is not an amount: the fee and the total read
        // "Unavailable", and Submit says why it sends nothing.
        {"/business-home", {}, {1200, 800}, unreadableFeeAnswers, billingTab("ADMIN", withdrawalSheet("10.00", true)),
         3200, "revenue-withdrawal-fee-unavailable"},
        {"/business-home", {}, {450, 800}, unreadableFeeAnswers, billingTab("ADMIN", withdrawalSheet("10.00", true)),
         3200, "revenue-withdrawal-fee-unavailable-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN", withdrawalSheet("12540", true)), 3200, "revenue-withdrawal-above-balance"},
        // The Revenue tab's bank section (none, pending, verified), its add
        // sheet (NG), modify sheet (GB) and verify sheet; the sales rep's
        // revenue view without and with a permit PIN.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); }, billingTab("ADMIN"),
         2000, "billing-bank-none"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "pending"); }, billingTab("ADMIN"),
         2000, "billing-bank-pending-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "verified"); }, billingTab("ADMIN"),
         2000, "billing-bank-verified"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); },
         billingTab("ADMIN", bankSheet("add")), 2600, "billing-bank-add-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); },
         billingTab("ADMIN", bankSheet("add")), 2600, "billing-bank-add-sheet-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "verified"); },
         billingTab("ADMIN", bankSheet("modify")), 2600, "billing-bank-modify-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "verified"); },
         billingTab("ADMIN", bankSheet("modify")), 2600, "billing-bank-modify-sheet-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "pending"); },
         billingTab("ADMIN", bankSheet("verify")), 2400, "billing-bank-verify-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "pending"); },
         billingTab("ADMIN", bankSheet("verify")), 2400, "billing-bank-verify-sheet-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); }, billingTab("SALES_REP"),
         2000, "billing-sales-rep"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "none", 0); }, billingTab("SALES_REP"),
         2000, "billing-sales-rep-nothing-to-claim-narrow"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); },
         billingTab("SALES_REP", permitShown()), 2400, "billing-sales-rep-pin-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); },
         billingTab("SALES_REP", permitShown()), 2400, "billing-sales-rep-pin"},
        // The avatar menu with its "SWITCH TO" list, and the drawer.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("ADMIN", "Ada Lovelace", onScaffold("openAvatarMenu")), 1500, "business-home-switcher"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("ADMIN", "Ada Lovelace", onScaffold("openAvatarMenu")), 1500, "business-home-switcher-narrow"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("CASHIER", "Ada Lovelace", onScaffold("openDrawer")), 1500, "business-home-drawer"},
        // The banner of the pull that opening the home starts (held at its
        // first step).
        {"/business-home", {}, {1200, 800},
         [](FakeBackend& b) {
             // The home's general answers come first; the categories route is added on top of
             // them.
             businessAnswers(b);
             // Categories answer only after 6000 ms, while the picture is taken at 900. The pull
             // is therefore still at its first step.
             b.on("GET", "/api/categories", [](const RecordedRequest&) {
                 FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":[]}"));
                 r.delay = std::chrono::milliseconds(6000);
                 return r;
             });
         },
         businessMember("ADMIN", "Ada Lovelace", {}, true), 900, "business-home-pulling"},
        {"/business-home", {}, {450, 800},
         [](FakeBackend& b) {
             // The same setup as the wide pulling case, in the narrow window.
             businessAnswers(b);
             // The same 6000 ms hold on categories, so the narrow banner is also captured
             // mid-pull.
             b.on("GET", "/api/categories", [](const RecordedRequest&) {
                 FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":[]}"));
                 r.delay = std::chrono::milliseconds(6000);
                 return r;
             });
         },
         businessMember("ADMIN", "Ada Lovelace", {}, true), 900, "business-home-pulling-narrow"},
    };
}
