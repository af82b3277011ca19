/*
 * Holds the home's five text values, each setter emitting its own signal only on a real change
 * through one shared helper. registered() asks a finder function that the workspace side installs,
 * and gives nullptr while none is installed.
 */
#include "controllers/business/common/business_home_values.h"

namespace {
std::function<BusinessHomeValues*()>& installedFinder()
{
    // One finder for the process, empty until install sets it.
    static std::function<BusinessHomeValues*()> find;
    return find;
}

// Sets `field` and tells `changed` when the text differs.
void assign(BusinessHomeValues* values, QString& field, const QString& value, void (BusinessHomeValues::*changed)())
{
    if (field == value)
        return;
    field = value;
    // Emits through the signal pointer passed in, so each setter names its own signal.
    emit(values->*changed)();
}
} // namespace

BusinessHomeValues::BusinessHomeValues(QObject* parent) : QObject(parent) { }

void BusinessHomeValues::setUserRole(const QString& role)
{
    assign(this, m_userRole, role, &BusinessHomeValues::userRoleChanged);
}

void BusinessHomeValues::setStaffId(const QString& id)
{
    assign(this, m_staffId, id, &BusinessHomeValues::staffIdChanged);
}

void BusinessHomeValues::setAffiliateCode(const QString& code)
{
    assign(this, m_affiliateCode, code, &BusinessHomeValues::affiliateCodeChanged);
}

void BusinessHomeValues::setBusinessSubdomain(const QString& subdomain)
{
    assign(this, m_businessSubdomain, subdomain, &BusinessHomeValues::businessSubdomainChanged);
}

void BusinessHomeValues::setBusinessCurrency(const QString& code)
{
    assign(this, m_businessCurrency, code, &BusinessHomeValues::businessCurrencyChanged);
}

BusinessHomeValues* BusinessHomeValues::registered()
{
    const auto& find = installedFinder();
    // Nullptr when no finder is installed or an empty one replaced it; otherwise whatever the
    // finder gives, which may itself be nullptr.
    return find ? find() : nullptr;
}

void BusinessHomeValues::install(std::function<BusinessHomeValues*()> find)
{
    installedFinder() = std::move(find);
}
