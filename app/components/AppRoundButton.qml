// A round (or rounded) button, such as a floating action, whose text is
// plain text (AppLabel). Pages use it instead of a bare RoundButton with a
// text.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

RoundButton {
    id: round
    contentItem: AppIconLabel {
        control: round
        color: !round.enabled ? round.Material.hintTextColor
               : round.flat && round.highlighted ? round.Material.accentColor
               : round.highlighted ? round.Material.primaryHighlightedTextColor : round.Material.foreground
    }
}
