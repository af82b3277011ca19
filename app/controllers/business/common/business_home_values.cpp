#include "controllers/business/common/business_home_values.h"

#include "core/service_registry.h"

#include <QVariant>

QObject* BusinessHomeValues::home()
{
    return ServiceRegistry::instance().findByName(QString::fromLatin1(kController));
}

QString BusinessHomeValues::staffId()
{
    QObject* found = home();
    return found ? found->property("staffId").toString() : QString();
}

QString BusinessHomeValues::userRole()
{
    QObject* found = home();
    return found ? found->property("userRole").toString() : QString();
}

QString BusinessHomeValues::affiliateCode()
{
    QObject* found = home();
    return found ? found->property("affiliateCode").toString() : QString();
}
