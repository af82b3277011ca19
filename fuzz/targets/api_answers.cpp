// The backend client's reading of answers: ResponseNormaliser's rules and
// every endpoint class's reader, over one answer (a status and a body).
//
// Input: the first byte picks the status (a table of the ones the backend
// sends, plus 0 for no status), the rest is the body.
//
// What must hold: nothing throws but ApiError, and only the readers that
// fail a call (requireMap, plainDecode, statusGated) throw at all; every
// result map is an object, and a failure the client makes up has "status"
// "error" with a text "message"; a "success" is never taken from a status
// other than 2xx where only 2xx counts; list readers give lists; a page cut
// to what it asked for holds no more; and every
// result can be handed to QML and written as JSON.

#include "api/api_types.h"
#include "api/auth_api.h"
#include "api/business_api.h"
#include "api/business_orders_api.h"
#include "api/geo_api.h"
#include "api/payments_api.h"
#include "api/quotes_api.h"
#include "api/response_normaliser.h"
#include "api/sales_api.h"
#include "api/staff_api.h"
#include "api/sync_api.h"
#include "fuzz_check.h"

#include <cstdint>

namespace {

constexpr int kStatuses[] = {200, 201, 204, 400, 401, 403, 404, 409, 422, 429, 500, 502, 0, 302, 299, 300};

bool is2xx(int status) { return status >= 200 && status <= 299; }

// What the rest of the program does with a result: QML and the queue.
void handOn(const Json& value)
{
    (void)toVariant(value);
    (void)toJsonText(value);
}

// `withMessage`: the reader puts a text of its own in; otherwise there is
// none, and the caller says its own.
void checkMadeUpError(const Json& map, bool withMessage = true)
{
    FUZZ_CHECK(map.is_object());
    const auto message = map.find("message");
    FUZZ_CHECK(map.value("status", Json()) == Json("error"));
    if (withMessage)
        FUZZ_CHECK(message != map.end() && message->is_string());
    else
        FUZZ_CHECK(message == map.end());
}

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

template <class F>
void mayFailWithApiError(F&& read)
{
    try {
        handOn(read());
    } catch (const ApiError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers' debug lines (never the body) would only slow the run.
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ApiResponse response;
    response.statusCode = kStatuses[data[0] % std::size(kStatuses)];
    response.body = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int status = response.statusCode;

    const ResponseNormaliser::Parsed parsed = ResponseNormaliser::parse(response);
    const bool object = parsed.kind == ResponseNormaliser::Parsed::Object;
    const bool unparsable = parsed.kind == ResponseNormaliser::Parsed::Unparsable;
    FUZZ_CHECK(object == parsed.value.is_object());
    FUZZ_CHECK(unparsable == !parsed.error.isEmpty());

    // Never fail: each gives a value of the documented shape.
    const ResultMap withStatus = AuthApi::_processResponse(response);
    FUZZ_CHECK(withStatus.is_object() && withStatus.value("statusCode", Json()) == Json(status));
    if (!object)
        checkMadeUpError(withStatus);
    handOn(withStatus);

    const Json business = BusinessApi::_processResponse(response);
    const Json payments = PaymentsApi::_processResponse(response);
    for (const Json* value : {&business, &payments}) {
        // The payments reader takes the body only as it came: a text that
        // cannot be read (which the others read with a replacement mark)
        // fails it whole.
        if (unparsable || (value == &payments && !parsed.strict))
            checkMadeUpError(*value, value == &business);
        else
            FUZZ_CHECK(*value == parsed.value);
        handOn(*value);
    }

    const ResultMap wrappedWithStatus = SalesApi::_processResponse(response);
    FUZZ_CHECK(wrappedWithStatus.is_object());
    if (unparsable)
        checkMadeUpError(wrappedWithStatus);
    const ResultMap salesPage = SalesApi::salesPageOf(response);
    FUZZ_CHECK(salesPage.is_object() && salesPage.value("statusCode", Json()) == Json(status));
    handOn(salesPage);

    const ResultMap checked = StaffApi::_processResponse(response);
    FUZZ_CHECK(checked.is_object());
    if (!is2xx(status) || unparsable)
        checkMadeUpError(checked);
    handOn(checked);

    const ResultMap objectOnly = BusinessOrdersApi::_processResponse(response);
    FUZZ_CHECK(objectOnly.is_object());
    if (!object)
        checkMadeUpError(objectOnly);
    const ResultMap checkedOrders = BusinessOrdersApi::_processChecked(response);
    FUZZ_CHECK(checkedOrders.is_object());
    if (!is2xx(status))
        FUZZ_CHECK(checkedOrders.value("status", Json()) != Json("success"));

    const ResultMap wrapped = ResponseNormaliser::wrapped(response);
    FUZZ_CHECK(wrapped.is_object());
    if (unparsable)
        checkMadeUpError(wrapped);
    FUZZ_CHECK(ResponseNormaliser::successWithout2xx(response, wrapped)
               == (!is2xx(status) && wrapped.value("status", Json()) == Json("success")));
    if (ResponseNormaliser::successWithout2xx(response, wrapped))
        FUZZ_CHECK(!is2xx(status));

    const Json list = ResponseNormaliser::listRule(response);
    FUZZ_CHECK(list.is_array());

    // A page keeps at most what it asked for, wherever its list stands.
    const int asked = int(data[0] % 24);
    Json page = wrapped;
    ResponseNormaliser::keepPage(page, asked, QStringLiteral("page"));
    FUZZ_CHECK(page.is_object() && page.size() == wrapped.size());
    const auto pageList = [](const Json& answer, const char* key) -> const Json* {
        const auto found = answer.find(key);
        return found == answer.end() ? nullptr : &*found;
    };
    const Json* data_ = pageList(page, "data");
    for (const Json* kept : {data_, data_ && data_->is_object() ? pageList(*data_, "items") : nullptr,
                             pageList(page, "listings")})
        if (kept && kept->is_array())
            FUZZ_CHECK(kept->size() <= size_t(asked));
    handOn(page);

    const Json geoList = GeoApi::listOf(response);
    FUZZ_CHECK(geoList.is_array());
    for (const Json& entry : geoList)
        FUZZ_CHECK(entry.is_object());
    if (const auto place = GeoApi::successData(response, Json::value_t::object))
        FUZZ_CHECK(status == 200 && place->is_object());

    const QuotesApi::Answer answer = QuotesApi::answerOf(response);
    FUZZ_CHECK(answer.readable == !unparsable);
    if (answer.succeeded())
        FUZZ_CHECK(is2xx(status) && answer.value.is_object());
    if (const auto maps = answer.mapList()) {
        FUZZ_CHECK(answer.succeeded());
        for (const QVariant& entry : *maps)
            FUZZ_CHECK(entry.typeId() == QMetaType::QVariantMap);
    }

    const SyncApiResult pushed = SyncApi::resultOf(response);
    FUZZ_CHECK(pushed.statusCode == status && pushed.map.is_object());
    FUZZ_CHECK(pushed.emptyBody == response.body.trimmed().isEmpty());
    if (const auto url = SyncApi::mediaUrlOf(response))
        FUZZ_CHECK(status == 200);

    // These fail the call, with ApiError only.
    mayFailWithApiError([&] { return ResponseNormaliser::plainDecode(response); });
    mayFailWithApiError([&] { return ResponseNormaliser::statusGated(response, {200, 404}, QStringLiteral("refused")); });
    mayFailWithApiError([&] { return ResponseNormaliser::requireMap(BusinessApi::_processResponse(response)); });
    return 0;
}
