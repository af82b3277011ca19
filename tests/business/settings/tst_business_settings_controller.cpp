// The business settings controller against the fake backend on loopback and
// a real database file: the loads and their failures, the offline fallback
// to the local settings row, saving online and offline (the exact bodies),
// the validation messages, and the currency list.
#include <QJsonObject>
#include <QtTest>

#include "test_env.h"
#include "held_answers.h"
#include "../../sync/sync_fixture.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "jwt.h"
#include "services/platform/platform_channels.h"
#include "storage/database/sync_queue_owners.h"

namespace {
// The business id used for every session and local row in these tests. The settings row key, the
// queue row's record id and the owner checks all match on this value.
const QString kBusiness = QStringLiteral("b-42");
// Lets the JSON literals below be written with single quotes: every single quote becomes a double
// quote, so J("{'a':1}") yields {"a":1}. Because of this, a literal text can never contain an
// apostrophe.
QByteArray J(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}
// What a full settings object the backend sends looks like.
const QByteArray kSettings = J(
    "{'status':'success','data':{'name':'Mama Put','subdomain':'mamaput','description':'Food',"
    "'logo_url':'https://cdn.example/l.png','banner_url':'https://cdn.example/b.png','default_currency':'GHS',"
    "'fee_bearer':'CUSTOMER','vat_percentage':16,'label_width_mm':50,'label_height_mm':30.5,"
    "'label_show_price':false,'label_show_name':true,'label_print_type':'barcode','enable_vouchers':true,"
    "'voucher_profit_spend_amount':1000,'voucher_reward_amount':2.5,'voucher_max_usage_percentage':80,"
    "'operating_hours':'9-5','address':'1 Road','phone':'0803','email':'a@b.ng',"
    "'social_links':{'facebook':'fb','instagram':'ig','twitter':'tw','linkedin':'li'}}}");
// The three snackbar backgrounds that expectMessage compares by rgba: error for refusals and
// validation, info for offline or queued saves, and success for saves that reached the backend or
// a picked printer.
constexpr QRgb kRed = MessageColor::error;
constexpr QRgb kBlue = MessageColor::info;
constexpr QRgb kGreen = MessageColor::success;
} // namespace

// Each slot runs against a fresh fixture, dead backend and session, built in init and torn down in
// cleanup. A test therefore only sees the routes, rows and preferences it sets up itself.
class TestBusinessSettingsController : public QObject {
    Q_OBJECT
    SyncFixture f;
    // A fake backend that is stopped right after it is created, so its URL refuses connections.
    // Pointing the API URL at it is how a test goes offline. It is created in init and deleted in
    // cleanup.
    FakeBackend* m_dead = nullptr;

    // The default session: user u1 in kBusiness. init signs in this way, so every test starts
    // signed in to the business whose settings it reads.
    void signInToBusiness() { signInAs(QStringLiteral("u1"), kBusiness); }
    // Signs in and returns the token the requests carry.
    static QString signInAs(const QString& user, const QString& business)
    {
        // The access token expires an hour from now and the refresh token a day from now, so
        // neither lapses during a test, even one that waits out a 10 s timeout.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The business_name claim matters: when no settings load, the name field shows this text,
        // which is why unusableAnswers expects "Session Shop".
        const QString token = makeJwt({{"sub", user}, {"exp", double(now + 3600)}, {"business_id", business},
                                       {"business_name", "Session Shop"}});
        // The Authorization header of later requests carries this token; the session tests compare
        // "Bearer " plus the returned value against what the backend received.
        SessionManager::setAuth(token);
        SessionManager::setRefreshToken(makeToken(now + 86400));
        return token;
    }
    // The owner of each queue row, by queue id.
    QHash<qint64, QueueOwner> queueOwners()
    {
        // Runs the read on the database executor and waits for it. The result maps each queue row
        // id to the user and business that made it, which shows which session a kept save belongs
        // to.
        return awaitTask(f.db->run([](DatabaseExecutor& ex) { return SyncQueueOwners::read(ex); }));
    }
    // Sets the API URL environment variable to the stopped backend, then reloads the installation
    // settings so that later requests use that URL instead of the live one.
    void useDeadBackend()
    {
        qputenv("VENDROVA_API_URL", m_dead->apiUrl().toUtf8());
        InstallationSettings::reload();
    }
    // Points requests back at the fixture's backend. Tests that saved offline call this before
    // pushing so the queued body actually arrives.
    void useLiveBackend()
    {
        qputenv("VENDROVA_API_URL", f.backend->apiUrl().toUtf8());
        InstallationSettings::reload();
    }
    // The controller has no parent and uses the fixture's database. The unique_ptr destroys it
    // when the test or scope ends.
    std::unique_ptr<BusinessSettingsController> make()
    {
        return std::make_unique<BusinessSettingsController>(nullptr, f.db);
    }
    // Registers the GET answer before the controller exists, then awaits the load, so the fields
    // are filled when this returns. The default is the full settings object; tests pass a smaller
    // body to check defaults or bounds.
    std::unique_ptr<BusinessSettingsController> loaded(const QByteArray& settings = kSettings)
    {
        f.backend->on("GET", "/api/business/settings", 200, settings);
        auto c = make();
        awaitTask(c->fetchSettings());
        return c;
    }
    // Selects the settings row whose id is kBusiness. It returns an empty optional when there is
    // none, which is how tests prove that a save did or did not write locally.
    std::optional<LocalBusinessSetting> localRow()
    {
        Query q;
        q.where = f.db->businessSettings().id.equals(kBusiness);
        return awaitTask(f.db->selectSingle(f.db->businessSettings(), q));
    }
    // Writes a local row whose values (KES, 7.5, 60) differ from the backend's, so an offline load
    // can be told apart from an online one. Fields left unset, such as label height, are absent
    // and load as defaults.
    void storeLocalRow()
    {
        BusinessSettingsCompanion row;
        row.id = kBusiness;
        row.name = QStringLiteral("Stored Shop");
        row.subdomain = QStringLiteral("stored");
        row.defaultCurrency = std::optional<QString>(QStringLiteral("KES"));
        row.vatPercentage = std::optional<double>(7.5);
        row.labelWidthMm = std::optional<double>(60);
        row.enableVouchers = std::optional<bool>(true);
        awaitTask(f.db->insert(f.db->businessSettings(), row));
    }
    // The snackbar is one shared instance, so tests dismiss it before the step whose message they
    // check; otherwise an earlier message could satisfy these comparisons.
    static void expectMessage(const QString& title, const QString& message, QRgb colour)
    {
        QCOMPARE(Snackbar::instance()->title(), title);
        QCOMPARE(Snackbar::instance()->message(), message);
        QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), colour);
    }
    // Returns the body of the last PUT to the settings route. It gives an empty array when there
    // was none, so the comparison fails instead of reading past an empty list.
    static QByteArray putBody(const FakeBackend& b)
    {
        const auto puts = b.requestsTo("PUT", "/api/business/settings");
        return puts.isEmpty() ? QByteArray() : puts.last().body;
    }

private slots:
    // The dead backend is stopped at once so its URL is unreachable. The snackbar is attached and
    // dismissed so no message from the previous test remains.
    void init()
    {
        f.setUp(false);
        m_dead = new FakeBackend();
        m_dead->stop();
        signInToBusiness();
        Snackbar::instance()->setViewAttached(true);
        Snackbar::instance()->dismiss();
    }
    // Tears the fixture down first, then frees the dead backend and nulls the pointer so the next
    // init starts clean.
    void cleanup()
    {
        f.tearDown();
        delete m_dead;
        m_dead = nullptr;
    }

    // The backend's settings fill the fields; numbers keep their own text,
    // VAT always shows a fraction.
    void loadsSettings()
    {
        auto c = loaded();
        // After a successful load both flags are on and loading is already over, because the await
        // returns only when fetchSettings has finished.
        QVERIFY(c->settingsLoaded());
        QVERIFY(c->canSave());
        QVERIFY(!c->isLoading());
        QCOMPARE(c->nameController()->text(), "Mama Put");
        QCOMPARE(c->subdomainController()->text(), "mamaput");
        QCOMPARE(c->defaultCurrency(), "GHS");
        QCOMPARE(c->feeBearer(), "CUSTOMER");
        QCOMPARE(c->vatPercentage(), 16.0);
        // The backend sent 16 as an integer, yet the VAT field shows "16.0", while label width 50
        // stays "50". VAT is shown as a rate; the other numbers keep their own text.
        QCOMPARE(c->vatController()->text(), "16.0");
        QCOMPARE(c->labelWidthController()->text(), "50");
        QCOMPARE(c->labelHeightController()->text(), "30.5");
        QCOMPARE(c->labelShowPrice(), false);
        QCOMPARE(c->labelPrintType(), "barcode");
        QCOMPARE(c->enableVouchers(), true);
        QCOMPARE(c->voucherProfitSpendController()->text(), "1000");
        QCOMPARE(c->voucherRewardController()->text(), "2.5");
        QCOMPARE(c->voucherMaxUsageController()->text(), "80");
        QCOMPARE(c->operatingHoursController()->text(), "9-5");
        QCOMPARE(c->linkedinController()->text(), "li");
    }

    // The bounds of a VAT rate are rates.
    void vatAtTheBounds_data()
    {
        // 0 and 100 are both accepted, so the range is inclusive. Whole rates gain ".0" and 99.99
        // is kept unchanged.
        QTest::addColumn<QByteArray>("vat");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << QByteArray("0") << 0.0 << "0.0";
        QTest::newRow("100") << QByteArray("100") << 100.0 << "100.0";
        QTest::newRow("99.99") << QByteArray("99.99") << 99.99 << "99.99";
    }
    void vatAtTheBounds()
    {
        QFETCH(QByteArray, vat);
        QFETCH(double, rate);
        QFETCH(QString, text);
        // The raw bytes are spliced in, so the "0" row loads
        // {"status":"success","data":{"name":"A","vat_percentage":0}}.
        auto c = loaded(J("{'status':'success','data':{'name':'A','vat_percentage':") + vat + "}}");
        QVERIFY(c->settingsLoaded());
        QCOMPARE(c->vatPercentage(), rate);
        QCOMPARE(c->vatController()->text(), text);
    }

    // A number keeps its own text, an integer beyond the signed range too
    // (it was shown as a negative number).
    void numberTexts_data()
    {
        // "30.0" must keep its trailing zero rather than becoming "30". Integers past the signed
        // 64-bit maximum up to the unsigned maximum must show exactly as sent.
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QByteArray("50") << "50";
        QTest::newRow("negative") << QByteArray("-3") << "-3";
        QTest::newRow("fraction") << QByteArray("30.5") << "30.5";
        QTest::newRow("whole double") << QByteArray("30.0") << "30.0";
        QTest::newRow("largest signed") << QByteArray("9223372036854775807") << "9223372036854775807";
        QTest::newRow("beyond signed") << QByteArray("9223372036854775808") << "9223372036854775808";
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << "18446744073709551615";
    }
    void numberTexts()
    {
        QFETCH(QByteArray, number);
        QFETCH(QString, text);
        // The same number goes into two fields, label width and voucher reward, so both are
        // checked for each row.
        auto c = loaded(J("{'status':'success','data':{'name':'A','label_width_mm':") + number
                        + J(",'voucher_reward_amount':") + number + "}}");
        QVERIFY(c->settingsLoaded());
        QCOMPARE(c->labelWidthController()->text(), text);
        QCOMPARE(c->voucherRewardController()->text(), text);
    }

    // Absent members take their defaults.
    void absentMembers()
    {
        // Only name and VAT are given. Every other field must take its default, and numeric
        // defaults show a fraction ("50.0"), unlike a backend "50".
        auto c = loaded(J("{'status':'success','data':{'name':'A','vat_percentage':7.5}}"));
        QVERIFY(c->settingsLoaded());
        QCOMPARE(c->vatController()->text(), "7.5");
        QCOMPARE(c->defaultCurrency(), "NGN");
        QCOMPARE(c->feeBearer(), "BUSINESS");
        QCOMPARE(c->labelWidthController()->text(), "50.0");
        QCOMPARE(c->labelHeightController()->text(), "30.0");
        QCOMPARE(c->voucherMaxUsageController()->text(), "100.0");
        QCOMPARE(c->subdomainController()->text(), "");
        QCOMPARE(c->labelShowName(), true);
    }

    // Answers that give no settings show the defaults and keep Save off,
    // whether or not a local row exists (only a missing connection reads it).
    void unusableAnswers_data()
    {
        // Each row is an answer that arrives but carries no usable settings: an error status, no
        // data, a wrongly typed name, a body that is not JSON, or a server error.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error status") << 200 << J("{'status':'error','message':'no'}");
        QTest::newRow("no data") << 200 << J("{'status':'success'}");
        QTest::newRow("wrong type") << 200 << J("{'status':'success','data':{'name':5}}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("server error") << 500 << J("{'status':'error'}");
        // A VAT that is no rate a sale can add refuses the settings, as a
        // VAT that is not a number does.
        QTest::newRow("VAT 5e32") << 200 << J("{'status':'success','data':{'name':'A','vat_percentage':5e32}}");
        QTest::newRow("VAT beyond 64 bits")
            << 200 << J("{'status':'success','data':{'name':'A','vat_percentage':18446744073709551615}}");
        QTest::newRow("VAT 101") << 200 << J("{'status':'success','data':{'name':'A','vat_percentage':101}}");
        QTest::newRow("VAT -1") << 200 << J("{'status':'success','data':{'name':'A','vat_percentage':-1}}");
        QTest::newRow("VAT NaN text") << 200 << J("{'status':'success','data':{'name':'A','vat_percentage':'NaN'}}");
        // The value nests 100000 arrays deep; the test expects it to be refused like any other
        // unreadable body rather than loaded.
        QTest::newRow("nested too deep")
            << 200 << J("{'status':'success','data':{'name':'A','x':") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}}";
    }
    void unusableAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A local row is stored first, to prove that an answer which arrives but is unusable does
        // not fall back to it.
        storeLocalRow();
        f.backend->on("GET", "/api/business/settings", status, body);
        auto c = make();
        awaitTask(c->fetchSettings());
        QVERIFY(!c->settingsLoaded());
        QVERIFY(!c->canSave());
        QCOMPARE(c->vatPercentage(), 0.0);
        QCOMPARE(c->vatController()->text(), "0.0");
        // These are the defaults: the name comes from the token's business_name claim, and the
        // rest are fixed texts.
        QCOMPARE(c->nameController()->text(), "Session Shop");
        QCOMPARE(c->subdomainController()->text(), "my-store");
        QCOMPARE(c->descriptionController()->text(), "Welcome to our premium store.");
        // Only the end of the default logo URL is checked.
        QVERIFY(c->logoUrlController()->text().endsWith("/id/1/100/100"));
        QCOMPARE(c->defaultCurrency(), "NGN");
        // Saving is refused before anything is sent.
        QVERIFY(!awaitTask(c->saveSettings()));
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), 0);
        QVERIFY(f.queue().isEmpty());
    }

    // Without a connection the local row is shown and can be saved; without
    // a row the defaults are shown and Save stays off.
    void offlineLoad()
    {
        // First case: offline with no local row. The inner scope destroys that controller before
        // the row is stored.
        useDeadBackend();
        {
            auto c = make();
            awaitTask(c->fetchSettings());
            QVERIFY(!c->settingsLoaded());
            QVERIFY(!c->canSave());
            QCOMPARE(c->subdomainController()->text(), "my-store");
        }
        // Second case: the row now exists, and a fresh controller loads it offline; Save turns on.
        storeLocalRow();
        auto c = make();
        awaitTask(c->fetchSettings());
        QVERIFY(c->settingsLoaded());
        QVERIFY(c->canSave());
        QCOMPARE(c->nameController()->text(), "Stored Shop");
        QCOMPARE(c->subdomainController()->text(), "stored");
        QCOMPARE(c->defaultCurrency(), "KES");
        QCOMPARE(c->vatController()->text(), "7.5");
        QCOMPARE(c->vatPercentage(), 7.5);
        // The stored width 60 shows as "60.0". The absent height takes the default "30.0", and the
        // absent description loads as empty.
        QCOMPARE(c->labelWidthController()->text(), "60.0");
        QCOMPARE(c->labelHeightController()->text(), "30.0");
        QCOMPARE(c->enableVouchers(), true);
        QCOMPARE(c->descriptionController()->text(), "");
    }

    // A saved currency the backend does not list is added to the list, in
    // whichever order the two answers arrive.
    void currencies_data()
    {
        // codes is the final list. A saved currency the backend does not list (XOF) is appended
        // after the backend's entries.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("currenciesFirst");
        QTest::addColumn<QStringList>("codes");
        const QByteArray listed = J("{'status':'success','data':{'name':'A','default_currency':'GHS'}}");
        const QByteArray unlisted = J("{'status':'success','data':{'name':'A','default_currency':'XOF'}}");
        QTest::newRow("listed") << listed << true << QStringList{"NGN", "GHS"};
        QTest::newRow("unlisted, currencies first") << unlisted << true << QStringList{"NGN", "GHS", "XOF"};
        QTest::newRow("unlisted, settings first") << unlisted << false << QStringList{"NGN", "GHS", "XOF"};
    }
    void currencies()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, currenciesFirst);
        QFETCH(QStringList, codes);
        f.backend->on("GET", "/api/business/currencies", 200,
                      J("{'status':'success','data':[{'code':'NGN','symbol':'N','name':'Naira'},"
                        "{'code':'GHS','symbol':'C','name':'Cedi'}]}"));
        f.backend->on("GET", "/api/business/settings", 200, settings);
        auto c = make();
        // The list the currency field shows is kept between reads: it
        // follows each answer, read after the first one as well.
        const auto shown = [&] {
            QStringList out;
            for (const QVariant& v : c->supportedCurrenciesVariant())
                out << v.toMap().value("code").toString();
            return out;
        };
        // Before any load the shown list is empty.
        QVERIFY(shown().isEmpty());
        if (currenciesFirst) {
            awaitTask(c->fetchSupportedCurrencies());
            QCOMPARE(shown(), (QStringList{"NGN", "GHS"}));
            awaitTask(c->fetchSettings());
        } else {
            awaitTask(c->fetchSettings());
            // With the settings loaded first, the list holds only the saved currency: codes.mid(2)
            // of {"NGN","GHS","XOF"} is {"XOF"}.
            QCOMPARE(shown(), codes.mid(2));
            awaitTask(c->fetchSupportedCurrencies());
        }
        QStringList got;
        // The JSON entries and the shown variant list must agree after both answers.
        for (const auto& entry : c->supportedCurrencies())
            got << jsonText(entry, "code");
        QCOMPARE(got, codes);
        QCOMPARE(shown(), codes);
        // The currency request carried an Authorization header.
        QCOMPARE(f.backend->requestsTo("GET", "/api/business/currencies").first().header("Authorization").isEmpty(), false);
    }

    // Failed currency answers leave the list as it was.
    void currencyFailures_data()
    {
        // A 404 fails even with a valid list in the body, so the HTTP status counts. So does an
        // object where a list is expected.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << J("{'status':'success','data':[{'code':'USD'}]}");
        QTest::newRow("error status") << 200 << J("{'status':'error'}");
        QTest::newRow("data not a list") << 200 << J("{'status':'success','data':{'code':'USD'}}");
        QTest::newRow("not JSON") << 200 << QByteArray("oops");
    }
    void currencyFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        f.backend->on("GET", "/api/business/currencies", status, body);
        auto c = make();
        awaitTask(c->fetchSupportedCurrencies());
        // Cast to int so that both sides of QCOMPARE have the same type.
        QCOMPARE(int(c->supportedCurrencies().size()), 0);
    }

    // An online save sends the exact body, writes the local row, moves
    // vatPercentage and shows the success message.
    void saveOnline()
    {
        auto c = loaded();
        f.backend->on("PUT", "/api/business/settings", 200, J("{'status':'success','message':'ok'}"));
        // The typed subdomain is sent trimmed and lower-cased ("my-shop"). A blank description is
        // sent as "", an empty spend as 0.0 and an empty maximum usage as 100.0.
        c->subdomainController()->setText(QStringLiteral("  My-Shop "));
        c->descriptionController()->setText(QStringLiteral("   "));
        c->vatController()->setText(QStringLiteral("0"));
        c->labelWidthController()->setText(QStringLiteral("50"));
        c->voucherProfitSpendController()->setText(QString());
        c->voucherMaxUsageController()->setText(QString());
        c->setDefaultCurrency(QStringLiteral("USD"));
        QVERIFY(awaitTask(c->saveSettings()));
        // Compared byte for byte, so member order and number formatting matter: every number goes
        // out with a fraction, for example 50 becomes 50.0.
        QCOMPARE(putBody(*f.backend),
                 J("{'name':'Mama Put','subdomain':'my-shop','description':'','logo_url':'https://cdn.example/l.png',"
                   "'banner_url':'https://cdn.example/b.png','default_currency':'USD','fee_bearer':'CUSTOMER',"
                   "'vat_percentage':0.0,'label_width_mm':50.0,'label_height_mm':30.5,'label_show_price':false,"
                   "'label_show_name':true,'label_print_type':'barcode','enable_vouchers':true,"
                   "'voucher_profit_spend_amount':0.0,'voucher_reward_amount':2.5,'voucher_max_usage_percentage':100.0,"
                   "'operating_hours':'9-5','address':'1 Road','phone':'0803','email':'a@b.ng',"
                   "'social_links':{'facebook':'fb','instagram':'ig','twitter':'tw','linkedin':'li'}}"));
        QCOMPARE(c->subdomainController()->text(), "  My-Shop ");   // the field keeps the text as typed
        // vatPercentage follows the saved rate only after the backend accepted it; saveRefused
        // shows it stays at 16.
        QCOMPARE(c->vatPercentage(), 0.0);
        QVERIFY(!c->isSaving());
        expectMessage("Success", "Settings updated successfully.", kGreen);
        const auto row = localRow();
        QVERIFY(row);
        QCOMPARE(row->subdomain, "my-shop");
        QCOMPARE(row->defaultCurrency.value_or(QString()), "USD");
        QCOMPARE(row->labelWidthMm.value_or(0), 50.0);
        QCOMPARE(row->voucherMaxUsagePercentage.value_or(0), 100.0);
        // The written row carries an update time, and an online save queues nothing.
        QVERIFY(row->updatedAt.has_value());
        QVERIFY(f.queue().isEmpty());
    }

    // A refused update shows the backend's message (or the fixed text) and
    // writes nothing.
    void saveRefused_data()
    {
        // The backend's message is shown when present. A 200 whose status is "fail" is still
        // refused and shows the fixed text, and a body that is not JSON shows its own text.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("message") << 400 << J("{'status':'error','message':'Subdomain taken'}") << "Subdomain taken";
        QTest::newRow("no message") << 200 << J("{'status':'fail'}") << "Failed to update remote settings.";
        QTest::newRow("not JSON") << 400 << QByteArray("<html>") << "Invalid response format";
    }
    void saveRefused()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto c = loaded();
        // VAT is edited so the test can show that a refusal leaves vatPercentage at the loaded 16.
        c->vatController()->setText(QStringLiteral("12.5"));
        f.backend->on("PUT", "/api/business/settings", status, body);
        QVERIFY(!awaitTask(c->saveSettings()));
        expectMessage("Error", message, kRed);
        // The load wrote no row, and the refused save wrote none either.
        QVERIFY(!localRow());
        QVERIFY(f.queue().isEmpty());
        QCOMPARE(c->vatPercentage(), 16.0);
        QVERIFY(!c->isSaving());
    }

    // Without a connection the row is written and the update queued; the
    // push then sends the queued body with cleared fields as empty texts.
    void saveOffline()
    {
        // Cleared fields go out as empty texts: the description, the whitespace-only phone and
        // twitter. The untouched numbers still gain fractions (1000 becomes 1000.0, 80 becomes
        // 80.0).
        auto c = loaded();
        c->descriptionController()->setText(QString());
        c->phoneController()->setText(QStringLiteral(" "));
        c->twitterController()->setText(QString());
        c->vatController()->setText(QStringLiteral("5"));
        // The connection is cut only after loading, so the load succeeded online and only the save
        // is offline.
        useDeadBackend();
        QVERIFY(awaitTask(c->saveSettings()));
        expectMessage("Offline mode", "Working offline. Settings queued for sync.", kBlue);
        QCOMPARE(c->vatPercentage(), 5.0);
        QVERIFY(!c->isSaving());
        const auto row = localRow();
        QVERIFY(row);
        // The offline save writes the whole record locally, not only the edited VAT.
        QCOMPARE(row->name, "Mama Put");
        QCOMPARE(row->vatPercentage.value_or(0), 5.0);
        const auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        // One queue row updates business_settings for this business's id.
        QCOMPARE(queue[0].targetTable, "business_settings");
        QCOMPARE(queue[0].action, "UPDATE");
        QCOMPARE(queue[0].recordId, kBusiness);

        useLiveBackend();
        f.backend->on("PUT", "/api/business/settings", 200, J("{'status':'success'}"));
        // Once the live backend answers, the push sends the queued body and the queue drains.
        QVERIFY(f.push());
        QCOMPARE(putBody(*f.backend),
                 J("{'name':'Mama Put','subdomain':'mamaput','description':'','logo_url':'https://cdn.example/l.png',"
                   "'banner_url':'https://cdn.example/b.png','default_currency':'GHS','fee_bearer':'CUSTOMER',"
                   "'vat_percentage':5.0,'label_width_mm':50.0,'label_height_mm':30.5,'label_show_price':false,"
                   "'label_show_name':true,'label_print_type':'barcode','enable_vouchers':true,"
                   "'voucher_profit_spend_amount':1000.0,'voucher_reward_amount':2.5,"
                   "'voucher_max_usage_percentage':80.0,'operating_hours':'9-5','address':'1 Road','phone':'',"
                   "'email':'a@b.ng','social_links':{'facebook':'fb','instagram':'ig','twitter':'','linkedin':'li'}}"));
        QVERIFY(f.queue().isEmpty());
    }

    // A save that has not left when the member moves to another business,
    // or signs out and another user signs in: it is not sent with the next
    // session's token; the update is kept for the session it was made in
    // (its local row and its queue row), is not reported in the next
    // session, and goes out once its own session is back.
    void saveKeptForItsSession_data()
    {
        // Two ways the session changes while a save is in flight: the same user switches business,
        // or a different user signs in after sign-out.
        QTest::addColumn<QString>("nextUser");
        QTest::addColumn<QString>("nextBusiness");
        QTest::newRow("business switched") << "u1" << "b-other";
        QTest::newRow("another user after sign-out") << "u2" << "b-42";
    }
    void saveKeptForItsSession()
    {
        QFETCH(QString, nextUser);
        QFETCH(QString, nextBusiness);
        // tokenA is kept so the original session can be restored, and is compared with the header
        // of the final send.
        const QString tokenA = signInAs(QStringLiteral("u1"), kBusiness);
        auto c = loaded();
        c->nameController()->setText(QStringLiteral("Shop A"));
        f.backend->on("PUT", "/api/business/settings", 200, J("{'status':'success'}"));
        // startSave does not wait, so the session change below happens before the PUT leaves.
        c->startSave();
        // Only a change of user clears the session first; a business switch signs the same user in
        // with another business claim.
        if (nextUser != QStringLiteral("u1"))
            SessionManager::clearSession();
        signInAs(nextUser, nextBusiness);
        // Dismissed here, so that isShowing below proves the kept save reported nothing in the
        // next session.
        Snackbar::instance()->dismiss();
        // Waits for the save to settle, not by sending but by ending up as one queue row.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 1, 10000);
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), 0);
        QVERIFY(!Snackbar::instance()->isShowing());
        const auto queue = f.queue();
        QCOMPARE(queue.first().targetTable, "business_settings");
        QCOMPARE(queue.first().recordId, kBusiness);
        // The queue row belongs to u1 in kBusiness, the session in which the save was made, not
        // the session now signed in.
        QCOMPARE(queueOwners().value(queue.first().id), (QueueOwner{QStringLiteral("u1"), kBusiness}));
        const auto row = localRow();
        QVERIFY(row);
        QCOMPARE(row->name, "Shop A");

        // Pushed in the next session: held, nothing sent.
        f.push();
        // A push in the other session holds the row: nothing is sent and it stays queued.
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), 0);
        QCOMPARE(f.queue().size(), 1);

        // Back in its own session it goes out, with that session's token.
        SessionManager::clearSession();
        SessionManager::setAuth(tokenA);
        SessionManager::setRefreshToken(makeToken(QDateTime::currentSecsSinceEpoch() + 86400));
        QVERIFY(f.push());
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), 1);
        const RecordedRequest sent = f.backend->requestsTo("PUT", "/api/business/settings").last();
        // The delayed send uses tokenA, not the token of the session that held it.
        QCOMPARE(sent.header("authorization"), "Bearer " + tokenA);
        QCOMPARE(Json::parse(sent.body.toStdString())["name"], Json("Shop A"));
        QVERIFY(f.queue().isEmpty());
    }

    // One writer of the settings: an older save still waits in the queue
    // (it could not be sent, its push lost its answer, or it was kept for
    // its session during a switch) and a newer save follows. A save carries
    // the whole record: the newer takes the older's place in the queue, the
    // older is never sent after it, and the backend ends with the newer.
    void newerSaveAfterQueuedOne_data()
    {
        // Three ways an older save can be waiting in the queue when a newer one is made.
        QTest::addColumn<QString>("older");
        QTest::newRow("older not sent") << "offline";
        QTest::newRow("older's push lost its answer") << "push lost";
        QTest::newRow("older kept during a switch") << "switch";
    }
    void newerSaveAfterQueuedOne()
    {
        QFETCH(QString, older);
        auto c = loaded();
        c->nameController()->setText(QStringLiteral("Older name X"));
        // Switch case: the save starts, the business switches so the save is kept for u1 in
        // kBusiness, then the original session returns and a fresh controller loads.
        if (older == QStringLiteral("switch")) {
            f.backend->on("PUT", "/api/business/settings", 200, J("{'status':'success'}"));
            c->startSave();
            signInAs(QStringLiteral("u1"), QStringLiteral("b-other"));
            QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 1, 10000);
            signInToBusiness();
            c = loaded();
        } else {
            // Offline case: the save queues against the dead backend, then the live backend is
            // restored.
            useDeadBackend();
            QVERIFY(awaitTask(c->saveSettings()));
            useLiveBackend();
        }
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), 0);
        // The fake answer is cut so the push gets no reply: the push reports failure and the row
        // stays queued.
        if (older == QStringLiteral("push lost")) {
            FakeResponse lost = FakeResponse::json(200, J("{'status':'success'}"));
            lost.cutAfter = 0;
            f.backend->on("PUT", "/api/business/settings", [lost](const RecordedRequest&) { return lost; });
            QVERIFY(!f.push());
            QCOMPARE(f.queue().size(), 1);
        }
        // Later PUT counts are taken relative to this, whatever the push-lost case already
        // recorded.
        const int before = f.backend->count("PUT", "/api/business/settings");
        f.backend->on("PUT", "/api/business/settings", 200, J("{'status':'success'}"));
        c->nameController()->setText(QStringLiteral("Newer name"));
        Snackbar::instance()->dismiss();
        // Because a row is waiting, the newer save takes that row's place instead of being sent:
        // the PUT count is unchanged, the queue still holds one row and the local row has the
        // newer name.
        QVERIFY(awaitTask(c->saveSettings()));
        // No push engine here: it waits for the next sync.
        expectMessage("Settings queued", "Settings saved. They will be sent with the next sync.", kBlue);
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), before);
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(localRow()->name, "Newer name");
        QVERIFY(f.push());
        QVERIFY(f.queue().isEmpty());
        QStringList names;
        // Only the PUTs after `before` are read; they must name the newer save alone, so the older
        // one never goes out after it.
        for (const RecordedRequest& put : f.backend->requestsTo("PUT", "/api/business/settings").mid(before))
            names << QString::fromStdString(Json::parse(put.body.toStdString())["name"].get<std::string>());
        QCOMPARE(names, QStringList{QStringLiteral("Newer name")});
        // The replacement of the queued change is logged exactly once.
        QCOMPARE(f.logCount(QStringLiteral("Business settings: queued change ")), 1);

        // With nothing waiting, a save goes straight to the backend again.
        c->nameController()->setText(QStringLiteral("Direct"));
        QVERIFY(awaitTask(c->saveSettings()));
        expectMessage("Success", "Settings updated successfully.", kGreen);
        // Two more PUTs than before: the push and this direct save.
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), before + 2);
        QVERIFY(f.queue().isEmpty());
    }

    // Two members of one business: the cashier's save waits unsent (held
    // for the cashier, who signed out); the admin's newer save is not held
    // behind it: it takes its place and goes at once with the admin's
    // token ("Success"), the cashier's row is gone (logged), and neither
    // the admin's next push nor the cashier's next sign-in ever sends the
    // older name.
    void newerSaveSupersedesAnotherMembersRow()
    {
        // The cashier (u2) saves offline, so the queue row is owned by u2.
        signInAs(QStringLiteral("u2"), kBusiness);
        auto c = loaded();
        c->nameController()->setText(QStringLiteral("Cashier name"));
        useDeadBackend();
        QVERIFY(awaitTask(c->saveSettings()));
        useLiveBackend();
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(queueOwners().value(f.queue().first().id).userId, QStringLiteral("u2"));
        // The controller is destroyed and the session cleared: the cashier has signed out.
        c.reset();
        SessionManager::clearSession();

        const QString admin = signInAs(QStringLiteral("u1"), kBusiness);
        // Registers the fixture's sync service. With it present, the admin's save below goes out
        // at once; in newerSaveAfterQueuedOne, with none registered, the newer save waits for the
        // next sync.
        ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
        c = loaded();
        f.backend->on("PUT", "/api/business/settings", 200, J("{'status':'success'}"));
        c->nameController()->setText(QStringLiteral("Admin name"));
        Snackbar::instance()->dismiss();
        // The log is cleared so the counts below see only this save.
        f.log.clear();
        QVERIFY(awaitTask(c->saveSettings()));
        expectMessage("Success", "Settings updated successfully.", kGreen);
        QVERIFY(f.queue().isEmpty());
        QCOMPARE(localRow()->name, "Admin name");
        auto puts = f.backend->requestsTo("PUT", "/api/business/settings");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(Json::parse(puts[0].body.toStdString())["name"], Json("Admin name"));
        // The one PUT carries the admin's token and the admin's name.
        QCOMPARE(puts[0].header("authorization"), "Bearer " + admin);
        QCOMPARE(f.logCount(QStringLiteral("Business settings: queued change ")), 1);
        // The replaced row is logged as made by u2, but the log never contains the cashier's name
        // text.
        QVERIFY(f.log.filter(QStringLiteral("made by user u2")).size() == 1);
        QVERIFY(f.log.filter(QStringLiteral("Cashier name")).isEmpty());

        // After the admin's push and the cashier's return and push, the total is still one PUT, so
        // the older name never went out.
        QVERIFY(f.push());
        SessionManager::clearSession();
        signInAs(QStringLiteral("u2"), kBusiness);
        QVERIFY(f.push());
        puts = f.backend->requestsTo("PUT", "/api/business/settings");
        QCOMPARE(puts.size(), 1);
        // Waits until the sync service reports no held queue rows left.
        QTRY_COMPARE_WITH_TIMEOUT(f.sync->waitingQueueRows(), 0, 10000);
    }

    // The settings request fails while the member moves to another business,
    // or signs out and another user signs in: the page shows nothing of the
    // next session's local settings (nor its own: the load is dropped).
    void offlineLoadKeepsItsSession_data()
    {
        QTest::addColumn<QString>("nextUser");
        QTest::addColumn<QString>("nextBusiness");
        QTest::newRow("business switched") << "u1" << "b-other";
        QTest::newRow("another user after sign-out") << "u2" << "b-42";
    }
    void offlineLoadKeepsItsSession()
    {
        QFETCH(QString, nextUser);
        QFETCH(QString, nextBusiness);
        // A row for the next session's business, so a fallback into the wrong session would show
        // "Next Shop".
        BusinessSettingsCompanion next;
        next.id = nextBusiness;
        next.name = QStringLiteral("Next Shop");
        next.subdomain = QStringLiteral("next");
        awaitTask(f.db->insert(f.db->businessSettings(), next));
        // The gate holds the answer until it is opened. The answer is cut, so the load fails as if
        // there were no connection, which otherwise reads the local row.
        Gate gate;
        FakeResponse lost = FakeResponse::json(200, kSettings);
        lost.cutAfter = 0;
        f.backend->on("GET", "/api/business/settings", gate.hold(lost));
        auto c = make();
        bool done = false;
        // The load runs as a separate coroutine so the test can change session while it is in
        // flight; done is set when it ends.
        auto run = [&]() -> QCoro::Task<void> {
            auto load = c->fetchSettings();
            co_await std::move(load);
            done = true;
        };
        auto task = run();
        QVERIFY(c->isLoading());
        // Waits until the request has reached the backend before changing session, so the change
        // falls between request and answer.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count("GET", "/api/business/settings"), 1, 10000);
        if (nextUser != QStringLiteral("u1"))
            SessionManager::clearSession();
        signInAs(nextUser, nextBusiness);
        // Releases the cut answer only after the new session is in place.
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!c->isLoading());
        // The load is dropped: nothing loaded, Save off, and the other session's name is not
        // shown.
        QVERIFY(!c->settingsLoaded());
        QVERIFY(!c->canSave());
        QVERIFY(c->nameController()->text() != QStringLiteral("Next Shop"));
    }

    // The local row and its queue row are written together: when the queue
    // row cannot be written, no local row is left either, and the failure
    // is told (it does not escape the save).
    void offlineSaveIsOneWrite()
    {
        auto c = loaded();
        // A trigger that aborts every insert into sync_queue, so the queue write inside the
        // offline save fails.
        awaitTask(f.db->run([](DatabaseExecutor& ex) {
            ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                      "BEGIN SELECT RAISE(ABORT, 'queue refused'); END;"));
        }));
        useDeadBackend();
        // Both writes fail together: no local row and no queue row. The save returns false with
        // the error message, and afterwards Save is on again for a retry.
        QVERIFY(!awaitTask(c->saveSettings()));
        expectMessage("Error", "Failed to save the settings on this computer.", kRed);
        QVERIFY(!localRow());
        QVERIFY(f.queue().isEmpty());
        QVERIFY(!c->isSaving());
        QVERIFY(c->canSave());
    }

    // The first failing rule is told; nothing is sent or written.
    void validation_data()
    {
        // Each row breaks one rule. A decimal comma and "inf" are refused as numbers; 100.5 has
        // its own message, while 100 itself loads (vatAtTheBounds).
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name") << "name" << "  " << "Business Name cannot be empty";
        QTest::newRow("blank subdomain") << "subdomain" << " " << "Subdomain cannot be empty";
        QTest::newRow("underscore") << "subdomain" << "my_shop" << "Subdomain must be alphanumeric and can contain hyphens.";
        QTest::newRow("inner space") << "subdomain" << "my shop" << "Subdomain must be alphanumeric and can contain hyphens.";
        QTest::newRow("decimal comma") << "vat" << "7,5" << "VAT percentage must be a non-negative number.";
        QTest::newRow("empty VAT") << "vat" << "" << "VAT percentage must be a non-negative number.";
        QTest::newRow("negative VAT") << "vat" << "-1" << "VAT percentage must be a non-negative number.";
        QTest::newRow("infinite VAT") << "vat" << "inf" << "VAT percentage must be a non-negative number.";
        QTest::newRow("VAT above 100") << "vat" << "100.5" << "VAT percentage cannot be more than 100.";
        QTest::newRow("zero width") << "width" << "0" << "Label dimensions must be positive numbers.";
        QTest::newRow("empty height") << "height" << "" << "Label dimensions must be positive numbers.";
        QTest::newRow("unreadable amount") << "spend" << "ten" << "Voucher amounts must be non-negative numbers.";
        QTest::newRow("negative reward") << "reward" << "-5" << "Voucher amounts must be non-negative numbers.";
    }
    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto c = loaded();
        // Maps each row's field key to its controller; every row names one of these keys.
        const QHash<QString, TextFieldController*> fields{
            {"name", c->nameController()},         {"subdomain", c->subdomainController()},
            {"vat", c->vatController()},           {"width", c->labelWidthController()},
            {"height", c->labelHeightController()}, {"spend", c->voucherProfitSpendController()},
            {"reward", c->voucherRewardController()}};
        fields.value(field)->setText(text);
        // A PUT answer is registered, so a failure can only come from validation.
        f.backend->on("PUT", "/api/business/settings", 200, J("{'status':'success'}"));
        QVERIFY(!awaitTask(c->saveSettings()));
        expectMessage("Validation Error", message, kRed);
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), 0);
        QVERIFY(!localRow());
    }

    // onInit starts every load: staff and locations of this business only,
    // the backend's location records, the verification state, the saved
    // printer; Save turns on once the settings arrived.
    void initLoadsEverything()
    {
        f.backend->on("GET", "/api/business/settings", 200, kSettings);
        f.backend->on("GET", "/api/business/currencies", 200, J("{'status':'success','data':[]}"));
        f.backend->on("GET", "/api/kyc/status", 200, J("{'status':'success','data':{'kyc_status':'VERIFIED'}}"));
        // Three location entries: one with a numeric id, one with no id and one whose id is a
        // text. Two are kept, one of them under the key "7".
        f.backend->on("GET", "/api/locations", 200,
                      J("{'status':'success','data':[{'id':7,'name':'Main','is_primary':true},{'name':'no id'},"
                        "{'id':'x','name':'X'}]}"));
        const QDateTime now = QDateTime::currentDateTime();
        // s1 belongs to kBusiness and s2 to another business; only s1 may be counted.
        awaitTask(f.db->insert(f.db->staff(), StaffCompanion::insert(QStringLiteral("s1"), QStringLiteral("u1"), kBusiness,
                                                                      QStringLiteral("ADMIN"), QStringLiteral("[]"), now, now)));
        awaitTask(f.db->insert(f.db->staff(), StaffCompanion::insert(QStringLiteral("s2"), QStringLiteral("u2"),
                                                                      QStringLiteral("other"), QStringLiteral("ADMIN"),
                                                                      QStringLiteral("[]"), now, now)));
        awaitTask(f.db->insert(f.db->locations(), LocationsCompanion::insert(QStringLiteral("l1"), kBusiness,
                                                                              QStringLiteral("Main"), now, now)));
        // The saved printer is read from these preferences on init. They are removed at the end
        // because receiptPrinter expects no saved name.
        SessionManager::preferences()->setValue("default_pos_printer_url", "ipp://printer");
        SessionManager::preferences()->setValue("default_pos_printer_name", "Thermal 80");
        // Created by hand and watched by a QPointer, then closed and deleted explicitly after
        // onClose.
        auto* c = new BusinessSettingsController(nullptr, f.db);
        QPointer<BusinessSettingsController> guard(c);
        QVERIFY(!c->canSave());
        c->onInit();
        // Save turns on only once the settings answer has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(c->canSave(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c->kycStatus(), QStringLiteral("VERIFIED"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c->staff()->remoteLocationDetails().size(), 2, 10000);
        QVERIFY(c->staff()->remoteLocationDetails().contains("7"));
        QTRY_COMPARE_WITH_TIMEOUT(c->staff()->staffCount(), 1, 10000);
        QCOMPARE(c->staff()->staffMembers().first().id, "s1");
        QTRY_COMPARE_WITH_TIMEOUT(c->staff()->locationCount(), 1, 10000);
        QCOMPARE(c->defaultPrinterName(), "Thermal 80");
        // The staff watch follows later writes.
        awaitTask(f.db->insert(f.db->staff(), StaffCompanion::insert(QStringLiteral("s3"), QStringLiteral("u3"), kBusiness,
                                                                      QStringLiteral("CASHIER"), QStringLiteral("[]"), now, now)));
        // The count rises to 2 without another load, because the staff watch picks up the later
        // insert.
        QTRY_COMPARE_WITH_TIMEOUT(c->staff()->staffCount(), 2, 10000);
        // onClose runs before the controller is deleted.
        c->onClose();
        delete c;
        SessionManager::preferences()->remove("default_pos_printer_url");
        SessionManager::preferences()->remove("default_pos_printer_name");
    }

    // A status the tab does not know stays as sent; a failed request keeps
    // "UNVERIFIED".
    void kycStatus_data()
    {
        // An unknown status is kept as sent. A null status, or any failed request even one with a
        // VERIFIED body, leaves "UNVERIFIED".
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pending") << 200 << J("{'status':'success','data':{'kyc_status':'PENDING'}}") << "PENDING";
        QTest::newRow("null") << 200 << J("{'status':'success','data':{'kyc_status':null}}") << "UNVERIFIED";
        QTest::newRow("500") << 500 << J("{'status':'success','data':{'kyc_status':'VERIFIED'}}") << "UNVERIFIED";
    }
    void kycStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        f.backend->on("GET", "/api/kyc/status", status, body);
        auto c = make();
        awaitTask(c->fetchKycStatus());
        QCOMPARE(c->kycStatus(), expected);
    }

    // A second save while one runs does nothing.
    void saveOnce()
    {
        auto c = loaded();
        // A 400 ms delay keeps the first save in flight long enough for the second call to arrive
        // while it runs.
        FakeResponse slow = FakeResponse::json(200, J("{'status':'success'}"));
        slow.delay = std::chrono::milliseconds(400);
        f.backend->on("PUT", "/api/business/settings", [slow](const RecordedRequest&) { return slow; });
        c->startSave();
        // While saving, Save is off, which is why the second startSave sends nothing: one PUT in
        // total.
        QVERIFY(c->isSaving());
        QVERIFY(!c->canSave());
        c->startSave();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
        QCOMPARE(f.backend->count("PUT", "/api/business/settings"), 1);
        QVERIFY(c->canSave());
    }

    // The receipt printer: the system's list, saved at once when picked,
    // cleared (with the message even when nothing was saved).
    void receiptPrinter()
    {
        // A local messenger stands in for the platform channel. Its handler answers only
        // listPrinters and reports anything else as not implemented.
        engine::BinaryMessenger messenger;
        PlatformChannels::setMessenger(&messenger);
        messenger.setHandler(QStringLiteral("printing"), [](const engine::MethodCall& call,
                                                            std::unique_ptr<engine::MethodResult> result) {
            if (call.method != QLatin1String("listPrinters"))
                return result->notImplemented();
            result->success(QVariantList{
                QVariantMap{{"url", "Thermal"}, {"name", "Thermal 80"}, {"isDefault", true}},
                QVariantMap{{"url", "Office"}, {"name", "Office laser"}}});
        });
        auto* c = new BusinessSettingsController(nullptr, f.db);
        QPointer<BusinessSettingsController> guard(c);
        // Two printers are listed, yet no default name is set even though one reports isDefault:
        // only the saved preference sets the name.
        awaitTask(c->_loadPrinters());
        QCOMPARE(c->availablePrinters().size(), 2);
        QCOMPARE(c->defaultPrinterName(), QString());

        // Picking the second entry saves its url and name to the preferences at once and shows the
        // success message.
        c->saveDefaultPrinter(c->availablePrinters().at(1).toMap());
        QTRY_COMPARE_WITH_TIMEOUT(c->defaultPrinterName(), QStringLiteral("Office laser"), 5000);
        QCOMPARE(SessionManager::preferences()->value("default_pos_printer_url").toString(), QStringLiteral("Office"));
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Printer Saved"));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Default POS printer set to Office laser"));
        QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), kGreen);

        // Round two clears what is already cleared. The snackbar is dismissed each round, so the
        // title seen belongs to that call.
        for (int round = 0; round < 2; ++round) {
            Snackbar::instance()->dismiss();
            c->clearDefaultPrinter();
            QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), QStringLiteral("Printer Cleared"), 5000);
            QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Default POS printer cleared."));
            QCOMPARE(c->defaultPrinterName(), QString());
            QVERIFY(!SessionManager::preferences()->contains("default_pos_printer_url"));
            QVERIFY(!SessionManager::preferences()->contains("default_pos_printer_name"));
        }
        // The controller is deleted and the messenger unset before the local messenger goes out of
        // scope.
        delete c;
        PlatformChannels::setMessenger(nullptr);
    }
};

VENDROVA_TEST_MAIN(TestBusinessSettingsController)
#include "tst_business_settings_controller.moc"
