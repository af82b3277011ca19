// The billing page's body for a sales rep (given the page's
// PaymentsController and the business home's controller): the unpaid
// commission, the payout permit PIN and the wallet's activity.
import QtQuick
import Vendrova 1.0

Rectangle {
    id: view
    objectName: "salesRepRevenueView"

    property var controller: null
    property var homeController: null

    implicitHeight: 240
    color: AppColor.surface
}
