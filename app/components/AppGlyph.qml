// One icon of the bundled "Material Icons" font, by its name ("history"):
// `text` is the icon's name, `size` its height in pixels. A picture, not
// words: a screen reader skips it, unless it is a control of its own, which
// then sets `Accessible.name` (and `Accessible.ignored: false`) to what it
// does.
import QtQuick

AppLabel {
    property int size: 20
    Accessible.ignored: true
    font.family: "Material Icons"
    font.pixelSize: size
    font.capitalization: Font.MixedCase
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
