// "/profile": the signed-in user's own profile: the avatar (a click picks
// and uploads a new one), the unverified e-mail warning with its resend
// button, the personal details with their edit mode, the two-factor switch
// and the identity verification card. Everything belongs to the
// ProfileController, registered with the route; the profile is fetched
// once when the page opens (a resize rebuilds nothing that fetches).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vendrova 1.0
import Vendrova.Components
import Vendrova.Pages

Item {
    id: page
    objectName: "profileActivity"

    readonly property ProfileController controller: Services.put("ProfileController") as ProfileController
    readonly property bool editing: controller ? controller.isEditing : false
    readonly property string firstName: controller ? controller.firstNameController.text : ""
    readonly property string lastName: controller ? controller.lastNameController.text : ""
    readonly property string kycStatus: controller ? controller.kycStatus : "UNVERIFIED"
    readonly property bool kycVerified: kycStatus === "VERIFIED"
    readonly property bool twoFactorOn: controller ? controller.is2faEnabled : false
    // Only a picture from the web is shown; anything else shows the initials.
    readonly property string avatarSource: controller && /^https?:\/\//i.test(controller.avatarUrl) ? controller.avatarUrl : ""
    readonly property color cardColor: AppColor.surface
    readonly property color lineColor: AppTheme.dark ? "#2E3348" : "#E5E7EB"

    function initials() {
        const first = firstName.trim()
        const last = lastName.trim()
        if (firstName.length > 0 && lastName.length > 0 && first.length > 0 && last.length > 0)
            return (first.charAt(0) + last.charAt(0)).toUpperCase()
        const joined = (firstName + " " + lastName).trim()
        return joined.length > 0 ? joined.charAt(0).toUpperCase() : "U"
    }
    // The country of a dialling code: a favourite first ("+1" is the US).
    function countryOfDial(dial) {
        const lists = [CountryCodes.favourites(), CountryCodes.all()]
        for (let l = 0; l < lists.length; ++l)
            for (let i = 0; i < lists[l].length; ++i)
                if (lists[l][i].dialCode === dial)
                    return lists[l][i].code
        return "NG"
    }

    Rectangle { anchors.fill: parent; color: AppColor.background }

    Flickable {
        id: flick
        objectName: "profileScroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: column
            objectName: "profileContent"
            width: page.width > 800 ? 600 : page.width
            x: (page.width - width) / 2
            spacing: 16

            // ---- header: banner and avatar
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 230
                Item {
                    width: page.width
                    x: -column.x
                    height: 180
                    clip: true
                    // Rounded at the bottom only: the top corners lie under
                    // the window's edge.
                    Item {
                        id: banner
                        anchors.fill: parent
                        anchors.topMargin: -40
                        layer.enabled: true
                        layer.effect: OpacityMask {
                            maskSource: Rectangle { width: banner.width; height: banner.height; radius: 28 }
                        }
                        BrandGradient {
                            anchors.fill: parent
                            layer.enabled: true
                        }
                        Rectangle {
                            x: parent.width - 120; y: -10
                            width: 180; height: 180; radius: 90
                            color: Qt.rgba(1, 1, 1, 0.08)
                        }
                        Rectangle {
                            x: -40; y: 110
                            width: 120; height: 120; radius: 60
                            color: Qt.rgba(1, 1, 1, 0.06)
                        }
                    }
                }
                AbstractButton {
                    id: avatarButton
                    objectName: "profileAvatar"
                    Accessible.name: "Change profile picture"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    width: 110
                    height: 110
                    onClicked: if (page.controller) page.controller.startAvatarUpload()
                    background: Rectangle {
                        radius: 55
                        color: "white"
                        border.width: 0
                    }
                    contentItem: Item {
                        Rectangle {
                            anchors.centerIn: parent
                            width: 100; height: 100; radius: 50
                            color: Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.9)
                        }
                        AvatarImage {
                            id: avatar
                            anchors.centerIn: parent
                            size: page.avatarSource.length > 0 ? 102 : 100
                            source: page.avatarSource
                            background: Qt.rgba(0x35 / 255, 0xA7 / 255, 0x9C / 255, 0.9)
                            failedBackground: Qt.rgba(AppColor.appBarBackground.r, AppColor.appBarBackground.g,
                                                      AppColor.appBarBackground.b, 0.9)
                            initials: page.initials()
                            initialsColor: "white"
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 36; height: 36
                            running: page.controller ? page.controller.isUploadingAvatar : false
                            visible: running
                            Material.accent: "white"
                        }
                    }
                    Rectangle {
                        objectName: "profileCameraBadge"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.rightMargin: 2
                        anchors.bottomMargin: 2
                        width: 32; height: 32; radius: 16
                        color: "#2F65F6"
                        border.color: "white"
                        border.width: 2
                        AppGlyph {
                            anchors.centerIn: parent
                            text: "photo_camera"
                            font.pixelSize: 16
                            color: "white"
                        }
                    }
                }
            }

            // ---- e-mail warning
            Rectangle {
                objectName: "emailWarningCard"
                visible: page.controller ? !page.controller.isEmailVerified : false
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: warning.implicitHeight + 32
                radius: 14
                color: AppTheme.dark ? Qt.rgba(1, 0.76, 0.03, 0.12) : "#FFF8E1"
                border.color: "#FFC107"
                ColumnLayout {
                    id: warning
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        AppGlyph {
                            text: "warning_amber"
                            font.pixelSize: 22
                            color: "#FFA000"
                        }
                        AppLabel {
                            Layout.fillWidth: true
                            text: "Email Address Not Verified"
                            wrapMode: Text.Wrap
                            font.weight: Font.Bold
                            color: AppColor.label
                        }
                        Rectangle {
                            implicitWidth: chipText.implicitWidth + 12
                            implicitHeight: chipText.implicitHeight + 4
                            radius: 6
                            color: "#FFC107"
                            AppLabel {
                                id: chipText
                                anchors.centerIn: parent
                                text: "UNVERIFIED"
                                font.pixelSize: 10
                                font.weight: Font.Bold
                                color: "#5D4037"
                            }
                        }
                    }
                    AppLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "Please verify your email address to unlock online checkout, business creation, and wallet withdrawals."
                        color: AppColor.sublabel
                    }
                    AppButton {
                        objectName: "resendVerificationButton"
                        readonly property bool sending: page.controller ? page.controller.isResendingEmail : false
                        Layout.fillWidth: true
                        enabled: !sending
                        text: sending ? "Sending Email..." : "Resend Verification Email"
                        Material.background: AppColor.warningFill
                        Material.foreground: AppColor.onWarning
                        onClicked: page.controller.startResendVerification()
                    }
                }
            }

            // ---- personal details
            Rectangle {
                objectName: "personalDetailsCard"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: details.implicitHeight + 32
                radius: 14
                color: page.cardColor
                border.color: page.lineColor
                ColumnLayout {
                    id: details
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        AppLabel {
                            Layout.fillWidth: true
                            text: "Personal Details"
                            font.pixelSize: 17
                            font.weight: Font.Bold
                            color: AppColor.label
                        }
                        AppButton {
                            objectName: "editProfileButton"
                            flat: true
                            text: page.editing ? "Cancel" : "Edit"
                            icon.source: page.editing ? "qrc:/activities/auth/icons/close.svg" : "qrc:/activities/business/icons/edit.svg"
                            Material.foreground: page.editing ? AppColor.sublabel : AppColor.primaryInk
                            onClicked: page.controller.toggleEditMode()
                        }
                    }
                    ProfileField {
                        objectName: "firstNameField"
                        field: page.controller ? page.controller.firstNameController : null
                        enabledField: page.editing
                        glyph: "person"
                        label: "First Name"
                    }
                    ProfileField {
                        objectName: "lastNameField"
                        field: page.controller ? page.controller.lastNameController : null
                        enabledField: page.editing
                        glyph: "person"
                        label: "Last Name"
                    }
                    // The phone's caption sits inside its box, as every
                    // other field's does.
                    RowLayout {
                        Layout.fillWidth: true
                        visible: page.editing
                        spacing: 8
                        DialCodePicker {
                            objectName: "profileDialCodePicker"
                            Layout.preferredHeight: 60
                            countryCode: page.countryOfDial(page.controller ? page.controller.phoneCountryCode : "+234")
                            onCountryChosen: function(code) {
                                const dial = CountryCodes.find(code).dialCode
                                page.controller.phoneCountryCode = dial && dial.length > 0 ? dial : "+234"
                            }
                        }
                        ProfileField {
                            objectName: "phoneField"
                            Layout.fillWidth: true
                            field: page.controller ? page.controller.phoneController : null
                            enabledField: true
                            glyph: "phone"
                            label: "Phone Number"
                        }
                    }
                    Rectangle {
                        objectName: "phoneReadOnlyBox"
                        visible: !page.editing
                        Layout.fillWidth: true
                        implicitHeight: 60
                        radius: 10
                        color: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.04) : "#F5F5F5"
                        border.color: page.lineColor
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 10
                            AppGlyph {
                                text: "phone"
                                font.pixelSize: 20
                                color: "grey"
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                AppLabel {
                                    objectName: "phoneCaption"
                                    text: "Phone Number"
                                    font.pixelSize: 11
                                    color: AppColor.hint
                                }
                                AppLabel {
                                    objectName: "phoneReadOnly"
                                    Layout.fillWidth: true
                                    topPadding: 2
                                    bottomPadding: 2
                                    elide: Text.ElideRight
                                    text: page.controller ? (page.controller.phoneCountryCode + " "
                                                             + page.controller.phoneController.text).trim() : ""
                                    color: AppColor.label
                                }
                            }
                        }
                    }
                    ProfileField {
                        objectName: "emailField"
                        field: page.controller ? page.controller.emailController : null
                        enabledField: false
                        locked: true
                        glyph: "email"
                        label: "E-mail Address"
                    }
                    RowLayout {
                        spacing: 6
                        AppGlyph {
                            text: "lock_clock"
                            font.pixelSize: 14
                            color: AppColor.hint
                        }
                        AppLabel {
                            text: "Email cannot be changed directly"
                            font.pixelSize: 12
                            color: AppColor.hint
                        }
                    }
                }
            }

            // ---- security
            Rectangle {
                objectName: "securityCard"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: security.implicitHeight + 32
                radius: 14
                color: page.cardColor
                border.color: page.lineColor
                ColumnLayout {
                    id: security
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    AppLabel {
                        text: "Security & Authentication"
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        color: AppColor.label
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Rectangle {
                            implicitWidth: 44; implicitHeight: 44; radius: 12
                            color: page.twoFactorOn ? Qt.rgba(0x69 / 255, 0xC8 / 255, 0x7D / 255, 0.15)
                                                    : Qt.rgba(1, 0.6, 0, 0.12)
                            AppGlyph {
                                anchors.centerIn: parent
                                text: page.twoFactorOn ? "shield" : "security"
                                font.pixelSize: 24
                                color: page.twoFactorOn ? AppColor.successText : AppColor.warningFill
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppLabel {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: "Two-Factor Authentication (2FA)"
                                font.weight: Font.Bold
                                color: AppColor.label
                            }
                            AppLabel {
                                objectName: "twoFactorSubtitle"
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: page.twoFactorOn ? "Enabled: Secure login protection active"
                                                       : "Disabled: Enable to secure your account"
                                font.pixelSize: 12
                                color: AppColor.sublabel
                            }
                        }
                        Switch {
                            id: twoFactorSwitch
                            objectName: "twoFactorSwitch"
                            Accessible.name: "Two-factor authentication"
                            checked: page.twoFactorOn
                            Material.accent: AppColor.primaryInk
                            // The switch shows the controller's state: a
                            // press asks for the change, and only a verified
                            // answer moves it.
                            onToggled: {
                                const wanted = checked
                                checked = Qt.binding(function() { return page.twoFactorOn })
                                page.controller.startToggle2FA(wanted)
                            }
                        }
                    }
                }
            }

            // ---- identity verification
            Rectangle {
                objectName: "kycCard"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: kyc.implicitHeight + 32
                radius: 14
                color: page.cardColor
                border.color: page.lineColor
                ColumnLayout {
                    id: kyc
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        AppLabel {
                            Layout.fillWidth: true
                            text: "Identity Verification (KYC)"
                            elide: Text.ElideRight
                            font.pixelSize: 17
                            font.weight: Font.Bold
                            color: AppColor.label
                        }
                        Rectangle {
                            objectName: "kycStatusChip"
                            readonly property var colours: page.kycStatus === "VERIFIED" ? ["#E8F5E9", "#A5D6A7", AppColor.successFill]
                                                         : page.kycStatus === "PENDING" ? ["#E3F2FD", "#90CAF9", AppColor.infoFill]
                                                         : ["#FFF3E0", "#FFCC80", "#F57C00"]
                            implicitWidth: kycChipText.implicitWidth + 16
                            implicitHeight: kycChipText.implicitHeight + 6
                            radius: 8
                            color: colours[0]
                            border.color: colours[1]
                            AppLabel {
                                id: kycChipText
                                objectName: "kycStatusText"
                                anchors.centerIn: parent
                                text: page.kycStatus.toUpperCase()
                                font.pixelSize: 11
                                font.weight: Font.Bold
                                color: AppColor.ink(parent.colours[2], parent.colours[0])
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Rectangle {
                            implicitWidth: 44; implicitHeight: 44; radius: 12
                            color: page.kycVerified ? Qt.rgba(AppColor.successFill.r, AppColor.successFill.g, AppColor.successFill.b, 0.15) : Qt.rgba(1, 0.6, 0, 0.12)
                            AppGlyph {
                                anchors.centerIn: parent
                                text: page.kycVerified ? "verified_user" : "badge"
                                font.pixelSize: 24
                                color: page.kycVerified ? AppColor.successText : AppColor.warningFill
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppLabel {
                                Layout.fillWidth: true
                                text: "Stripe Identity Check"
                                font.weight: Font.Bold
                                color: AppColor.label
                            }
                            AppLabel {
                                objectName: "kycSubtitle"
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: page.kycVerified ? "Identity verified. Wallet withdrawals unlocked."
                                                       : "Required before withdrawing funds from your wallet or business revenue."
                                font.pixelSize: 12
                                color: AppColor.sublabel
                            }
                        }
                    }
                    AppButton {
                        objectName: "verifyIdentityButton"
                        readonly property bool busy: page.controller ? page.controller.isKycLoading : false
                        visible: !page.kycVerified
                        Layout.fillWidth: true
                        enabled: !busy
                        text: busy ? "" : "Verify Identity with Stripe"
                        Material.background: AppColor.infoFill
                        Material.foreground: AppColor.onInfo
                        onClicked: page.controller.startKyc()
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 24; height: 24
                            running: parent.busy
                            visible: running
                            Material.accent: "white"
                        }
                    }
                }
            }

            AppButton {
                objectName: "saveProfileButton"
                readonly property bool busy: page.controller ? page.controller.isSaving : false
                visible: page.editing
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.preferredHeight: 50
                enabled: !busy
                text: busy ? "" : "Save Changes"
                font.weight: Font.Bold
                Material.background: AppColor.primaryFill
                Material.foreground: AppColor.onPrimary
                onClicked: page.controller.startSave()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24; height: 24
                    running: parent.busy
                    visible: running
                    Material.accent: "white"
                }
            }

            Item { Layout.preferredHeight: 48 }
        }
    }

    // The app bar over the banner: back arrow and title in white. Once the
    // banner has scrolled up under it, the bar shows the banner's gradient
    // itself, so the white stays on the brand's colours.
    Item {
        id: appBar
        objectName: "profileAppBar"
        width: parent.width
        height: 56
        // 0 over the banner, 1 once the banner has gone up under the bar.
        readonly property real collapse: Math.max(0, Math.min(1, (flick.contentY - (180 - height - 24)) / 24))
        BrandGradient {
            objectName: "profileAppBarBackground"
            anchors.fill: parent
            opacity: appBar.collapse
            visible: opacity > 0
        }
        // Shown, it takes the clicks on its own place.
        MouseArea { anchors.fill: parent; enabled: appBar.collapse > 0 }
        AppIconButton {
            objectName: "backButton"
            label: "Back"
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            icon.source: "qrc:/activities/auth/icons/back.svg"
            icon.color: "white"
            onClicked: Navigator.back()
        }
        AppLabel {
            anchors.verticalCenter: parent.verticalCenter
            x: 56
            text: "My Profile"
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
    }

    // One bordered field of the details: the icon, the label, the text.
    component ProfileField: Rectangle {
        id: box
        property QtObject field: null
        property bool enabledField: false
        property bool locked: false
        property bool showLabel: true
        property string glyph
        property string label
        Layout.fillWidth: true
        implicitHeight: showLabel ? 60 : 48
        radius: 10
        color: enabledField ? (AppTheme.dark ? AppColor.inputBackground : "white")
                            : (AppTheme.dark ? Qt.rgba(1, 1, 1, 0.04) : "#F5F5F5")
        border.color: enabledField ? (AppTheme.dark ? "#4B5563" : "#9E9E9E") : page.lineColor
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 10
            AppGlyph {
                text: box.glyph
                font.pixelSize: 20
                color: box.enabledField ? AppColor.primaryInk : "grey"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppLabel {
                    visible: box.showLabel
                    text: box.label
                    font.pixelSize: 11
                    color: AppColor.hint
                }
                TextField {
                    id: input
                    objectName: box.objectName + "Input"
                    Accessible.name: box.label
                    Layout.fillWidth: true
                    enabled: box.enabledField
                    readOnly: !box.enabledField
                    text: box.field ? box.field.text : ""
                    onTextEdited: if (box.field) box.field.text = text
                    inputMethodHints: Qt.ImhNone
                    background: null
                    leftPadding: 0
                    topPadding: 2
                    bottomPadding: 2
                    font.bold: box.enabledField
                    color: box.locked ? "grey" : AppColor.label
                    Material.accent: AppColor.primaryInk
                }
            }
            AppGlyph {
                visible: box.locked
                text: "lock"
                font.pixelSize: 18
                color: "grey"
            }
        }
    }
}
