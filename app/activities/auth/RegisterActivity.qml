// "/register": names, e-mail, an optional phone number with its dialling
// code, and a password; the controller creates the account and replaces the
// page with the sign-in page. The legal links open the site's pages in the
// embedded web page.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

AuthScaffold {
    id: page
    objectName: "registerActivity"
    name: "register"
    cardWidth: 600
    readonly property RegisterController controller: Services.put("RegisterController") as RegisterController
    readonly property bool loading: controller ? controller.isLoading : false

    initialFocus: firstNameField.input
    onBackRequested: Navigator.back()

    AppLabel {
        Layout.fillWidth: true
        text: "Register"
        color: "white"
        font.pixelSize: 30
        font.weight: Font.Bold
    }
    AppLabel {
        Layout.fillWidth: true
        Layout.topMargin: -8
        text: "Join Vendrova and discover a global marketplace"
        wrapMode: Text.Wrap
        color: Qt.rgba(1, 1, 1, 0.85)
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 16
        spacing: 16
        AppTextField {
            overGradient: true
            id: firstNameField
            objectName: "firstNameField"
            Layout.preferredWidth: 1
            label: "First Name"
            iconSource: Qt.resolvedUrl("icons/person.svg")
            fieldController: page.controller ? page.controller.firstNameController : null
        }
        AppTextField {
            overGradient: true
            objectName: "lastNameField"
            Layout.preferredWidth: 1
            label: "Last Name"
            iconSource: Qt.resolvedUrl("icons/person.svg")
            fieldController: page.controller ? page.controller.lastNameController : null
        }
    }
    AppTextField {
        overGradient: true
        objectName: "emailField"
        label: "E-mail Address"
        iconSource: Qt.resolvedUrl("icons/email.svg")
        fieldController: page.controller ? page.controller.emailController : null
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        DialCodePicker {
            Layout.alignment: Qt.AlignBottom
            Layout.preferredHeight: phoneField.input.height
            countryCode: page.controller ? page.controller.selectedCountryCode : "US"
            textColor: "white"
            fillColor: Qt.rgba(1, 1, 1, 0.14)
            borderColor: Qt.rgba(1, 1, 1, 0.35)
            onCountryChosen: function(code) { page.controller.selectCountry(code) }
        }
        AppTextField {
            overGradient: true
            id: phoneField
            objectName: "phoneField"
            label: "Phone Number (Optional)"
            iconSource: Qt.resolvedUrl("icons/phone.svg")
            fieldController: page.controller ? page.controller.phoneController : null
        }
    }
    AppTextField {
        overGradient: true
        objectName: "passwordField"
        label: "Password"
        iconSource: Qt.resolvedUrl("icons/lock.svg")
        echoMode: TextInput.Password
        fieldController: page.controller ? page.controller.passwordController : null
    }
    // Our own fixed text: the two links are its only markup. Tab stops at
    // each link in turn (the focused one is underlined); Enter or Space
    // opens it.
    Label {
        id: legal
        objectName: "legalLinks"
        // 0 none, 1 the privacy policy, 2 the terms of service.
        property int focusedLink: 0
        function link(id, text, index) {
            const shown = focusedLink === index && activeFocus ? "<u>" + text + "</u>" : text
            return "<a href=\"" + id + "\"><b>" + shown + "</b></a>"
        }
        function open(link) {
            if (link === "privacy")
                page.controller.openPrivacyPolicy()
            else if (link === "terms")
                page.controller.openTerms()
        }
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        color: Qt.rgba(1, 1, 1, 0.85)
        linkColor: "white"
        text: "By joining, you agree to our " + link("privacy", "privacy policy", 1) + " and "
              + link("terms", "terms of service", 2)
        activeFocusOnTab: true
        // A reader announces the link the focus is on, and the sentence
        // around it as its description.
        Accessible.role: Accessible.Link
        Accessible.name: focusedLink === 2 ? "terms of service" : "privacy policy"
        Accessible.description: "By joining, you agree to our privacy policy and terms of service"
        onActiveFocusChanged: focusedLink = activeFocus ? 1 : 0
        onLinkActivated: function(link) { legal.open(link) }
        Keys.onTabPressed: function(event) {
            if (focusedLink === 1) {
                focusedLink = 2
                return
            }
            event.accepted = false
        }
        Keys.onBacktabPressed: function(event) {
            if (focusedLink === 2) {
                focusedLink = 1
                return
            }
            event.accepted = false
        }
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                legal.open(focusedLink === 2 ? "terms" : "privacy")
            }
        }
        HoverHandler {
            cursorShape: legal.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    AppButton {
        id: registerButton
        objectName: "registerButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        enabled: !page.loading
        highlighted: true
        Material.accent: AppColor.primaryFill
        text: "Register"
        onClicked: page.controller.startRegister()
        contentItem: Item {
            implicitHeight: 24
            BusyIndicator {
                objectName: "registerSpinner"
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: page.loading
                running: visible
                Material.accent: AppColor.onPrimary
            }
            AppLabel {
                anchors.centerIn: parent
                visible: !page.loading
                text: registerButton.text
                color: AppColor.onPrimary
                font.weight: Font.Bold
                font.pixelSize: 16
            }
        }
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        AppLabel {
            text: "Already have an account?"
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        AppButton {
            objectName: "logInButton"
            flat: true
            text: "Log In"
            font.capitalization: Font.MixedCase
            font.weight: Font.Bold
            Material.foreground: "white"
            onClicked: page.controller.backToLogin()
        }
    }
}
