// The business home's "inbox" tab: the business's conversations with its
// customers, in the home's own frame.
import QtQuick
import Vendrova.Pages

ChatListActivity {
    objectName: "businessInboxTab"
    isBusiness: true
    showTitleBar: false
}
