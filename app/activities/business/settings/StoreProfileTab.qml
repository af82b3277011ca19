// The Store Profile tab of the business settings page: the storefront's
// public details and social links. Every field edits a text of the
// settings controller; "Save Changes" checks and saves them.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import "../../../components"

ColumnLayout {
    id: tab
    objectName: "storeProfileTab"
    property QtObject controller: null
    spacing: 16

    SettingsCard {
        title: "Store Profile Details"
        subtitle: "This information is displayed publicly on your storefront."
        SettingsTextField {
            objectName: "businessNameField"
            label: "Business Name"
            hint: "e.g. Apex Gaming Gear"
            glyph: "store"
            fieldController: tab.controller ? tab.controller.nameController : null
        }
        SettingsTextField {
            objectName: "subdomainField"
            label: "Subdomain Slug"
            hint: "e.g. apex-gaming"
            glyph: "link"
            fieldController: tab.controller ? tab.controller.subdomainController : null
        }
        SettingsTextField {
            objectName: "descriptionField"
            label: "Store Description"
            hint: "A short description of what your business does..."
            glyph: "description"
            lines: 3
            fieldController: tab.controller ? tab.controller.descriptionController : null
        }
        SettingsTextField {
            objectName: "logoUrlField"
            label: "Logo Image URL"
            hint: "https://..."
            glyph: "image"
            fieldController: tab.controller ? tab.controller.logoUrlController : null
        }
        SettingsTextField {
            objectName: "bannerUrlField"
            label: "Banner Image URL"
            hint: "https://..."
            glyph: "panorama"
            fieldController: tab.controller ? tab.controller.bannerUrlController : null
        }
        SettingsTextField {
            objectName: "operatingHoursField"
            label: "Operating Hours"
            hint: "e.g. Mon - Sat: 9:00 AM - 6:00 PM"
            glyph: "schedule"
            fieldController: tab.controller ? tab.controller.operatingHoursController : null
        }
        SettingsTextField {
            objectName: "addressField"
            label: "Business Address"
            hint: "e.g. 123 Main Street, Lagos, Nigeria"
            glyph: "location_on"
            fieldController: tab.controller ? tab.controller.addressController : null
        }
        SettingsTextField {
            objectName: "phoneField"
            label: "Support Phone Number"
            hint: "e.g. +234 800 000 0000"
            glyph: "phone"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            fieldController: tab.controller ? tab.controller.phoneController : null
        }
        SettingsTextField {
            objectName: "emailField"
            label: "Support Email Address"
            hint: "e.g. support@yourstore.com"
            glyph: "email"
            inputMethodHints: Qt.ImhEmailCharactersOnly
            fieldController: tab.controller ? tab.controller.emailController : null
        }

        AppLabel {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Social Links"
            color: AppColor.label
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        SettingsTextField {
            objectName: "facebookField"
            label: "Facebook Profile URL"
            hint: "e.g. https://facebook.com/yourstore"
            glyph: "public"
            inputMethodHints: Qt.ImhUrlCharactersOnly
            fieldController: tab.controller ? tab.controller.facebookController : null
        }
        SettingsTextField {
            objectName: "instagramField"
            label: "Instagram Profile URL"
            hint: "e.g. https://instagram.com/yourstore"
            glyph: "photo_camera"
            inputMethodHints: Qt.ImhUrlCharactersOnly
            fieldController: tab.controller ? tab.controller.instagramController : null
        }
        SettingsTextField {
            objectName: "twitterField"
            label: "Twitter Profile URL"
            hint: "e.g. https://twitter.com/yourstore"
            glyph: "alternate_email"
            inputMethodHints: Qt.ImhUrlCharactersOnly
            fieldController: tab.controller ? tab.controller.twitterController : null
        }
        SettingsTextField {
            objectName: "linkedinField"
            label: "LinkedIn Profile URL"
            hint: "e.g. https://linkedin.com/company/yourstore"
            glyph: "work"
            inputMethodHints: Qt.ImhUrlCharactersOnly
            fieldController: tab.controller ? tab.controller.linkedinController : null
        }
    }
}
