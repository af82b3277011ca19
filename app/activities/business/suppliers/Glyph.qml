// One icon of the bundled "Material Icons" font, by its name ("history").
import QtQuick
import "../../../components"

AppLabel {
    property int size: 20
    // A picture, not words: screen readers skip it.
    Accessible.ignored: true
    font.family: "Material Icons"
    font.pixelSize: size
    font.capitalization: Font.MixedCase
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
