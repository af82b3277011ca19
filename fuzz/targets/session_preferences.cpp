// The session's stored preferences the program reads back as JSON: the
// affiliate attributions ("affiliate_attributions", one JSON object text of
// business id -> {code, expires_at, timestamp, listing_id}), as
// SessionManager finds it in the preferences file: changed by another
// version, by hand or by a disk fault.
//
// Input: the stored text. The attribution of a business it names (its
// first key, or "b-1") is asked for, then a new one is saved and asked for.
//
// What must hold: no crash; an attribution found is the text code of an
// entry that has not expired; what is written back is a JSON object whose
// members are all objects, keeping the stored businesses' valid entries in
// their order, and a saved attribution is found again, trimmed and in
// capitals.

#include "fuzz_check.h"
#include "vendrova/json.h"

#include "core/clock.h"
#include "helpers/json_depth.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <qcoro/qcorotask.h>

namespace {

using Json = ::Json;

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

const char* kKey = "affiliate_attributions";

// Read as the program reads it (too deep a text is no JSON).
Json parsed(const QString& text)
{
    return parseJsonOrDiscarded(text.toStdString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler(silent);
    // The preferences file in a folder of the run's own, never the user's.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    static QCoreApplication app(*argc, *argv);
    SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
    QCoro::waitFor(SessionManager::initSharedPrefrence());
    FUZZ_CHECK(SessionManager::isLoaded());
    FUZZ_CHECK(SessionManager::preferences()->fileName().startsWith(config.path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QSettings* prefs = SessionManager::preferences();
    prefs->setValue(QLatin1String(kKey), stored);

    const Json before = parsed(stored);
    QString business = QStringLiteral("b-1");
    if (before.is_object() && !before.empty())
        business = QString::fromStdString(before.begin().key());

    const std::optional<QString> found = SessionManager::getActiveAffiliateForBusiness(business);
    if (found) {
        FUZZ_CHECK(before.is_object());
        const Json& entry = before.at(business.toStdString());
        FUZZ_CHECK(entry.is_object() && entry.contains("code") && entry["code"].is_string());
        FUZZ_CHECK(*found == QString::fromStdString(entry["code"].get<std::string>()));
        FUZZ_CHECK(entry.contains("expires_at") && entry["expires_at"].is_number());
    }

    SessionManager::saveAffiliateAttribution(QStringLiteral("b-new"), QStringLiteral(" dayo10 "), QStringLiteral("L1"));
    const Json after = parsed(prefs->value(QLatin1String(kKey)).toString());
    FUZZ_CHECK(after.is_object() && after.contains("b-new"));
    for (const auto& [key, entry] : after.items())
        FUZZ_CHECK(entry.is_object());
    // The stored businesses' entries that were objects stay, in their
    // order; the one asked for may have gone (expired), and the new one
    // keeps the place of an entry it replaced.
    if (before.is_object()) {
        auto kept = after.begin();
        for (const auto& [key, entry] : before.items()) {
            if (kept != after.end() && kept.key() == "b-new")
                ++kept;
            if (!entry.is_object() || key == "b-new")
                continue;
            if (key == business.toStdString() && (kept == after.end() || kept.key() != key)) {
                FUZZ_CHECK(!found);
                continue;
            }
            FUZZ_CHECK(kept != after.end() && kept.key() == key && kept.value() == entry);
            ++kept;
        }
    }
    FUZZ_CHECK(SessionManager::getActiveAffiliateForBusiness(QStringLiteral("b-new")) == QStringLiteral("DAYO10"));
    prefs->remove(QLatin1String(kKey));
    return 0;
}
