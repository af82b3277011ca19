// The content of a button, a list row or a tab drawn by the project: its
// icon (when set) beside or above its text, as the control's `display`
// asks, the text in plain text (AppLabel) so that a name from outside is
// never read as markup. The toolkit's own content reads markup.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T

Item {
    id: root

    // The button, row or tab whose icon and text are drawn.
    required property T.AbstractButton control
    property color color: "black"
    // Qt.AlignHCenter for buttons and tabs, Qt.AlignLeft for list rows.
    property int alignment: Qt.AlignHCenter

    readonly property bool iconShown: (control.icon.source.toString().length > 0 || control.icon.name.length > 0)
                                      && control.display !== AbstractButton.TextOnly
    readonly property bool textShown: control.text.length > 0 && control.display !== AbstractButton.IconOnly
    readonly property bool under: control.display === AbstractButton.TextUnderIcon
    readonly property real gap: iconShown && textShown ? control.spacing : 0

    implicitWidth: under ? Math.max(iconShown ? image.implicitWidth : 0, textShown ? label.implicitWidth : 0)
                         : (iconShown ? image.implicitWidth : 0) + (textShown ? label.implicitWidth : 0) + gap
    implicitHeight: under ? (iconShown ? image.implicitHeight : 0) + (textShown ? label.implicitHeight : 0) + gap
                          : Math.max(iconShown ? image.implicitHeight : 0, textShown ? label.implicitHeight : 0)

    Grid {
        id: grid
        x: root.alignment & Qt.AlignLeft ? 0 : Math.max(0, (root.width - width) / 2)
        anchors.verticalCenter: parent.verticalCenter
        columns: root.under ? 1 : 2
        spacing: root.gap
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter
        layoutDirection: root.control.mirrored ? Qt.RightToLeft : Qt.LeftToRight
        IconImage {
            id: image
            visible: root.iconShown
            name: root.control.icon.name
            source: root.control.icon.source
            sourceSize: Qt.size(root.control.icon.width, root.control.icon.height)
            color: root.control.icon.color
            cache: root.control.icon.cache
        }
        AppLabel {
            id: label
            visible: root.textShown
            width: Math.min(implicitWidth, root.under ? root.width
                                                      : root.width - (root.iconShown ? image.width + root.gap : 0))
            text: root.control.text
            font: root.control.font
            color: root.color
            elide: Text.ElideRight
            horizontalAlignment: root.alignment & Qt.AlignLeft ? Text.AlignLeft : Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
