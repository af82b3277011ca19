// A row of a list or a menu panel (icon and text) whose text is plain text
// (AppLabel): a business or category name from outside is never read as
// markup. Pages use it instead of a bare ItemDelegate with a text.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ItemDelegate {
    id: row
    // A row acts like a button: Tab reaches it and Space or Enter opens it
    // (the toolkit's delegate takes no focus of its own).
    focusPolicy: Qt.StrongFocus
    contentItem: AppIconLabel {
        control: row
        alignment: row.display === AbstractButton.IconOnly || row.display === AbstractButton.TextUnderIcon
                   ? Qt.AlignHCenter : Qt.AlignLeft
        color: row.enabled ? row.Material.foreground : row.Material.hintTextColor
    }
}
