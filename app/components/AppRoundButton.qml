// A round (or rounded) button, such as a floating action, whose text is
// plain text (AppLabel). Pages use it instead of a bare RoundButton with a
// text.
//
// Its background is the Material style's, with the elevation shadow drawn
// by ElevationShadow instead of the style's two offscreen layers and three
// shader effects: the same look, without drawing of its own kind (a
// software rasteriser compiles each new kind the first time a process
// draws it).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vendrova 1.0

RoundButton {
    id: round
    contentItem: AppIconLabel {
        control: round
        color: !round.enabled ? round.Material.hintTextColor
               : round.flat && round.highlighted ? round.Material.accentColor
               : round.highlighted ? round.Material.primaryHighlightedTextColor : round.Material.foreground
    }
    background: Item {
        implicitWidth: round.Material.buttonHeight
        implicitHeight: round.Material.buttonHeight

        // The style shows the shadow only while the button is enabled and
        // has a colour (a transparent one makes a flat button).
        ElevationShadow {
            objectName: "roundButtonShadow"
            anchors.fill: parent
            visible: round.enabled && round.Material.buttonColor.a > 0
            elevation: round.Material.elevation
            radius: round.radius
        }
        Rectangle {
            anchors.fill: parent
            radius: round.radius
            color: !round.enabled ? round.Material.buttonDisabledColor
                 : round.checked || round.highlighted ? round.Material.highlightedButtonColor : round.Material.buttonColor
        }
        Rectangle {
            anchors.fill: parent
            radius: round.radius
            visible: round.enabled && (round.hovered || round.visualFocus)
            color: round.Material.rippleColor
        }
        Rectangle {
            anchors.fill: parent
            radius: round.radius
            visible: round.down
            color: round.Material.rippleColor
        }
    }
}
