// An entry of a pop-up menu whose text is plain text (AppLabel). Pages use
// it instead of a bare MenuItem with a text.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

MenuItem {
    id: entry
    contentItem: AppIconLabel {
        control: entry
        alignment: Qt.AlignLeft
        color: entry.enabled ? entry.Material.foreground : entry.Material.hintTextColor
    }
}
