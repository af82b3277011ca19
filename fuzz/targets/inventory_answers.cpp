// What the inventory page reads from the backend's answers itself: the
// marketplace's categories it keeps locally (InventoryAnswers::
// globalCategoryList, then GlobalCategoryRecords::read before they replace
// the local copy) and the answer to a stock recalculation
// (InventoryAnswers::recalculationRefusal).
//
// Input: a JSON text, read as the backend client reads an answer; the
// first byte is the recalculation answer's HTTP status class (byte % 6:
// 1xx to 5xx, or 0 for no status), the rest is the text.
//
// What must hold: each reader refuses with std::invalid_argument only; the
// categories read are as many as listed, in order, each with the texts its
// entry names and as many subcategories as it lists; a recalculation is
// done only for a 2xx success answer, and a refusal always has a message
// (the backend's own when it gave a text).

#include "fuzz_check.h"

#include "api/api_types.h"
#include "controllers/business/catalogue/inventory_answers.h"
#include "storage/global_categories.h"

#include <cstdint>
#include <stdexcept>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

QString text(const Json& object, const char* key)
{
    return QString::fromStdString(object.at(key).get<std::string>());
}

void checkCategories(const Json& answer)
{
    std::optional<Json> list;
    try {
        list = InventoryAnswers::globalCategoryList(answer);
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(answer.is_object());
        return;
    }
    if (!list)
        return;
    FUZZ_CHECK(list->is_array());
    QList<GlobalCategoryRecords::Category> categories;
    try {
        categories = GlobalCategoryRecords::read(*list);
    } catch (const std::invalid_argument&) {
        return;
    }
    FUZZ_CHECK(categories.size() == qsizetype(list->size()));
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const Json& entry = (*list)[size_t(i)];
        const GlobalCategoryRecords::Category& c = categories[i];
        FUZZ_CHECK(c.id == text(entry, "id") && c.name == text(entry, "name"));
        FUZZ_CHECK(c.slug == text(entry, "slug") && c.type == text(entry, "type"));
        const auto subs = entry.find("subcategories");
        const qsizetype listed = subs != entry.end() && subs->is_array() ? qsizetype(subs->size()) : 0;
        FUZZ_CHECK(c.subcategories.size() == listed);
        for (qsizetype k = 0; k < listed; ++k)
            FUZZ_CHECK(c.subcategories[k].id == text((*subs)[size_t(k)], "id"));
    }
}

void checkRecalculation(int status, const Json& body)
{
    std::optional<QString> refusal;
    try {
        refusal = InventoryAnswers::recalculationRefusal(status, body);
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(body.is_object() && body.contains("message") && !body["message"].is_string());
        return;
    }
    const bool success = body.is_object() && body.value("status", Json()) == "success";
    if (!refusal) {
        FUZZ_CHECK(status >= 200 && status < 300 && success);
        return;
    }
    FUZZ_CHECK(!(status >= 200 && status < 300 && success));
    if (body.is_object() && body.contains("message"))
        FUZZ_CHECK(*refusal == text(body, "message"));
    else
        FUZZ_CHECK(!refusal->isEmpty());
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
    const int status = (data[0] % 6) * 100 + data[0] / 6 % 100;
    Json value;
    try {
        value = parseJson(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    } catch (const ApiError&) {
        return 0;
    }
    checkCategories(value);
    if (value.is_object() && value.contains("data"))
        checkCategories(value["data"]);
    checkRecalculation(status, value);
    return 0;
}
