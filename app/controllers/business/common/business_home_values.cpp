#include "controllers/business/common/business_home_values.h"

#include "core/service_registry.h"

#include <QVariant>

QString BusinessHomeValues::staffId()
{
    QObject* home = ServiceRegistry::instance().findByName(QString::fromLatin1(kController));
    return home ? home->property("staffId").toString() : QString();
}
