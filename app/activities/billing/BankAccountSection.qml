// The payout bank section of the billing page (given the page's
// PaymentsController): the business's payout account, its verification
// state and the add, modify and verify sheets.
import QtQuick
import Vendrova 1.0

Rectangle {
    id: section
    objectName: "bankAccountSection"

    property var controller: null

    implicitHeight: 120
    radius: 12
    color: AppColor.surface
}
