#pragma once
// What a business tab reads of the business home ("/business-home", whose
// controller is in controllers/business/workspace/) without depending on
// it: the home is found in the service registry by its name, as
// BusinessCurrency finds it, and read through its properties.

#include <QString>

class QObject;

namespace BusinessHomeValues {
inline constexpr const char* kController = "BusinessHomeController";

// The signed-in member's staff id in the current business (it comes with
// the dashboard figures); an empty text while no home is registered or the
// figures have not named it.
QString staffId();
// The home's reading of the member's role and the sales rep's affiliate
// code (both come with the session's values and the dashboard figures);
// empty texts while no home is registered.
QString userRole();
QString affiliateCode();
// The registered home (its signals: dashboardChanged(), ...), or nullptr.
QObject* home();
} // namespace BusinessHomeValues
