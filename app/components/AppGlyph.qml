// One icon of the bundled "Material Icons" font, by its name: `text` is
// the icon's name ("history"), `font.pixelSize` its size. A picture, not
// words: a screen reader skips it; one that is a control of its own sets
// `Accessible.ignored: false` and an `Accessible.name` saying what it does.
import QtQuick

AppLabel {
    Accessible.ignored: true
    font.family: "Material Icons"
    font.capitalization: Font.MixedCase
}
