// A tab of a tab bar whose text is plain text (AppLabel). Pages use it
// instead of a bare TabButton with a text.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

TabButton {
    id: tab
    contentItem: AppIconLabel {
        control: tab
        color: !tab.enabled ? tab.Material.hintTextColor
               : tab.down || tab.checked ? tab.Material.accentColor : tab.Material.foreground
    }
}
