// One icon of the bundled icon font, by its name ("history"), centred in
// its box, `size` pixels high.
import QtQuick
import Vendrova.Components

AppGlyph {
    property int size: 20
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
