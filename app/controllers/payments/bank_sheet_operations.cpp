#include "controllers/payments/bank_sheet_operations.h"

namespace {
std::function<BankSheetOperations(QObject*)>& override()
{
    static std::function<BankSheetOperations(QObject*)> source;
    return source;
}
} // namespace

void BankSheetOperations::setOverride(std::function<BankSheetOperations(QObject*)> source)
{
    override() = std::move(source);
}

BankSheetOperations BankSheetOperations::of(QObject* payments)
{
    if (override())
        return override()(payments);
    // The billing page's controller is wired in once it exists.
    Q_UNUSED(payments)
    return {};
}
