// The JSON the program stored itself and reads back: the list and stock
// columns of the local tables (storage/database/local_queries) and the
// stored tokens' payloads (SessionManager). A file changed by hand, by another
// version or by a disk fault must read without a crash.
//
// Input: the first byte picks the reader (byte % 3: the text list, the
// stocks, the token), the rest is the text.
//
// What must hold: each reader gives what it promises or nothing, and what
// it gives, written back and read again, is the same.

#include "fuzz_check.h"

#include "storage/database/local_queries.h"
#include "storage/session_manager.h"

#include <QJsonObject>
#include <cstdint>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

void textList(const QString& text)
{
    const QStringList list = decodeTextList(text);
    FUZZ_CHECK(decodeTextList(encodeTextList(list)) == list);
}

void storeStocks(const QString& text)
{
    const QList<StoreStock> stocks = decodeStoreStocks(text);
    FUZZ_CHECK(decodeStoreStocks(std::nullopt).isEmpty());
    const std::optional<QString> written = encodeStoreStocks(stocks);
    FUZZ_CHECK(written.has_value() == !stocks.isEmpty());
    FUZZ_CHECK(decodeStoreStocks(written) == stocks);
}

void token(const QString& text)
{
    const std::optional<QJsonObject> payload = SessionManager::decodeJwtPayload(text);
    const bool expired = SessionManager::isTokenExpired(text);
    // A token that cannot be read, or has no numeric expiry, is expired.
    if (!payload || !payload->value(QStringLiteral("exp")).isDouble())
        FUZZ_CHECK(expired);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 3) {
    case 0: textList(text); break;
    case 1: storeStocks(text); break;
    default: token(text); break;
    }
    return 0;
}
