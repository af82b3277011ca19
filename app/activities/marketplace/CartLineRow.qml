// One cart line as the cart page and checkout show it: the 60 x 60 picture,
// the name, the package, the price and either the stepper (cart page,
// products) or "Qty: n" (checkout).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

RowLayout {
    id: row
    // A line map of the cart (CartService items).
    property var line: ({})
    // Cart page: the type badge and the stepper; checkout: "Qty: n".
    property bool editable: true
    signal increment()
    signal decrement()
    // The line's key in the cart.
    readonly property string lineKey: line.key || ""
    // How the stepper's last press came (a click, the keyboard): the cart
    // rebuilds its lines on each change and gives the new line's button
    // the focus back the same way.
    property int stepReason: Qt.OtherFocusReason

    // The focus to the − ("-") or + ("+") of this line.
    function focusStepper(which, reason) {
        (which === "+" ? plusBox : minusBox).forceActiveFocus(reason)
    }

    spacing: 12

    Rectangle {
        Layout.preferredWidth: 60
        Layout.preferredHeight: 60
        radius: 8
        clip: true
        color: row.editable ? "#E0E0E0" : AppColor.background
        Image {
            id: picture
            anchors.fill: parent
            source: row.line.pictureUrl || ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
        BusyIndicator {
            anchors.centerIn: parent
            width: 24; height: 24
            visible: picture.status === Image.Loading
            running: visible
        }
        AppGlyph {
            anchors.centerIn: parent
            visible: picture.status !== Image.Ready && picture.status !== Image.Loading
            text: "image"
            font.capitalization: Font.MixedCase
            font.pixelSize: 26
            color: AppColor.hint
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        AppLabel {
            objectName: "cartLineName"
            Layout.fillWidth: true
            text: row.line.name || ""
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        RowLayout {
            spacing: 8
            Rectangle {
                visible: row.editable
                radius: 4
                color: row.line.itemType === "SERVICE" ? "#FFC107" : AppColor.primaryInk
                implicitWidth: typeText.implicitWidth + 10
                implicitHeight: typeText.implicitHeight + 4
                AppLabel {
                    id: typeText
                    anchors.centerIn: parent
                    text: row.line.itemType || "PRODUCT"
                    font.pixelSize: 10
                    font.bold: true
                    color: row.line.itemType === "SERVICE" ? "#212121" : AppColor.onPrimary
                }
            }
            AppLabel {
                objectName: "cartLinePackage"
                visible: (row.line.packageName || "").length > 0
                text: row.line.packageName || ""
                font.pixelSize: 12
                color: AppColor.sublabel
                elide: Text.ElideRight
                Layout.maximumWidth: 180
            }
        }
        AppLabel {
            objectName: "cartLinePrice"
            text: row.line.priceText || ""
            color: AppColor.primaryInk
            font.bold: true
        }
        AppLabel {
            visible: !row.editable
            objectName: "cartLineQuantity"
            text: "Qty: " + row.line.quantity
            color: AppColor.sublabel
        }
    }

    // The stepper, for lines that are not services.
    RowLayout {
        visible: row.editable && row.line.itemType !== "SERVICE"
        spacing: 6
        StepBox {
            id: minusBox
            objectName: "decrementButton"
            glyph: "\u2212"
            label: "Decrease quantity of " + (row.line.name || "item")
            onClicked: {
                row.stepReason = minusBox.focusReason
                row.decrement()
            }
        }
        AppLabel {
            objectName: "cartLineStepperQuantity"
            text: row.line.quantity
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            Layout.minimumWidth: 24
        }
        StepBox {
            id: plusBox
            objectName: "incrementButton"
            glyph: "+"
            label: "Increase quantity of " + (row.line.name || "item")
            onClicked: {
                row.stepReason = plusBox.focusReason
                row.increment()
            }
        }
    }

    // A small square button of the stepper: reached with Tab, pressed with
    // Space or Enter, named after what it does to which line.
    component StepBox: AbstractButton {
        id: step
        property string glyph
        // What the press does to which line: the name a reader says.
        property string label
        Accessible.name: label
        implicitWidth: 30; implicitHeight: 30
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        background: Rectangle {
            radius: 6
            color: step.down ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : "transparent"
            border.color: AppColor.hint
        }
        contentItem: AppLabel {
            text: step.glyph
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
