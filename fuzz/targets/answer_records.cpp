// The records the customer and sales-rep screens read from the backend's
// answers themselves: a business customer of a merge answer
// (CustomerService::customerFromJson) and a sales rep's card
// (SalesRepsController::card).
//
// Input: a JSON text, read as the backend client reads an answer. An object
// is read as a record; a list's elements one by one, and an object's "data"
// list likewise.
//
// What must hold: a customer is refused with std::invalid_argument only, and
// one read has the id and business id its object names, and a voucher
// balance equal to an integer one; a card always has its keys, an initial
// of one letter or "?", a text for its amount, and can be paid exactly when
// something is unpaid.

#include "fuzz_check.h"

#include "api/api_types.h"
#include "controllers/business/sales_reps/sales_reps_controller.h"
#include "services/customer_service.h"

#include <cstdint>
#include <stdexcept>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

void checkCustomer(const Json& object)
{
    LocalBusinessCustomer c;
    try {
        c = CustomerService::customerFromJson(object);
    } catch (const std::invalid_argument&) {
        return;
    }
    FUZZ_CHECK(object.is_object() && object.contains("id") && object.contains("business_id"));
    FUZZ_CHECK(!c.id.isEmpty() || object["id"] == Json(""));
    if (object["id"].is_string())
        FUZZ_CHECK(c.id == QString::fromStdString(object["id"].get<std::string>()));
    if (object["business_id"].is_string())
        FUZZ_CHECK(c.businessId == QString::fromStdString(object["business_id"].get<std::string>()));
    const auto balance = object.find("voucher_balance");
    if (balance != object.end() && balance->is_number_integer() && !balance->is_number_unsigned())
        FUZZ_CHECK(c.voucherBalance == balance->get<qint64>());
    FUZZ_CHECK(c.createdAt.isValid() && c.updatedAt.isValid());
}

void checkCard(const Json& object)
{
    const QVariant rep = toVariant(object);
    if (rep.typeId() != QMetaType::QVariantMap)
        return;
    for (const QString& currency : {QStringLiteral("GHS"), QString()}) {
        const QVariantMap card = SalesRepsController::card(rep.toMap(), currency);
        for (const char* key : {"id", "name", "initial", "email", "code", "active", "unpaid", "amountText", "canPay"})
            FUZZ_CHECK(card.contains(QLatin1String(key)));
        const QString initial = card.value(QStringLiteral("initial")).toString();
        FUZZ_CHECK(initial == QLatin1String("?") || initial.size() <= 2);
        FUZZ_CHECK(!initial.isEmpty());
        FUZZ_CHECK(!card.value(QStringLiteral("amountText")).toString().isEmpty());
        FUZZ_CHECK(card.value(QStringLiteral("canPay")).toBool() == (card.value(QStringLiteral("unpaid")).toLongLong() > 0));
    }
}

void checkRecord(const Json& value)
{
    checkCustomer(value);
    checkCard(value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json value;
    try {
        value = parseJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const ApiError&) {
        return 0;
    }
    checkRecord(value);
    const Json* list = &value;
    if (value.is_object() && value.contains("data"))
        list = &value["data"];
    if (list->is_array()) {
        for (const Json& element : *list)
            checkRecord(element);
    }
    return 0;
}
