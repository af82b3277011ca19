// The Store Profile tab of the business settings page: the storefront's
// public details and social links. Every field edits a text of the
// settings controller; "Save Changes" checks and saves them.
import QtQuick
import QtQuick.Layouts
import Vendrova 1.0
import Vendrova.Components

ColumnLayout {
    id: tab
    objectName: "storeProfileTab"
    property QtObject controller: null
    spacing: 16

    SettingsCard {
        title: "Store Profile Details"
        subtitle: "This information is displayed publicly on your storefront."
        AppTextField {
            outlined: false
            objectName: "businessNameField"
            label: "Business Name"
            placeholder: "e.g. Apex Gaming Gear"
            glyph: "store"
            fieldController: tab.controller ? tab.controller.nameController : null
        }
        AppTextField {
            outlined: false
            objectName: "subdomainField"
            label: "Subdomain Slug"
            placeholder: "e.g. apex-gaming"
            glyph: "link"
            fieldController: tab.controller ? tab.controller.subdomainController : null
        }
        AppTextField {
            outlined: false
            objectName: "descriptionField"
            label: "Store Description"
            placeholder: "A short description of what your business does..."
            glyph: "description"
            lines: 3
            fieldController: tab.controller ? tab.controller.descriptionController : null
        }
        AppTextField {
            outlined: false
            objectName: "logoUrlField"
            label: "Logo Image URL"
            placeholder: "https://..."
            glyph: "image"
            fieldController: tab.controller ? tab.controller.logoUrlController : null
        }
        AppTextField {
            outlined: false
            objectName: "bannerUrlField"
            label: "Banner Image URL"
            placeholder: "https://..."
            glyph: "panorama"
            fieldController: tab.controller ? tab.controller.bannerUrlController : null
        }
        AppTextField {
            outlined: false
            objectName: "operatingHoursField"
            label: "Operating Hours"
            placeholder: "e.g. Mon - Sat: 9:00 AM - 6:00 PM"
            glyph: "schedule"
            fieldController: tab.controller ? tab.controller.operatingHoursController : null
        }
        AppTextField {
            outlined: false
            objectName: "addressField"
            label: "Business Address"
            placeholder: "e.g. 123 Main Street, Lagos, Nigeria"
            glyph: "location_on"
            fieldController: tab.controller ? tab.controller.addressController : null
        }
        AppTextField {
            outlined: false
            objectName: "phoneField"
            label: "Support Phone Number"
            placeholder: "e.g. +234 800 000 0000"
            glyph: "phone"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            fieldController: tab.controller ? tab.controller.phoneController : null
        }
        AppTextField {
            outlined: false
            objectName: "emailField"
            label: "Support Email Address"
            placeholder: "e.g. support@yourstore.com"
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
        AppTextField {
            outlined: false
            objectName: "facebookField"
            label: "Facebook Profile URL"
            placeholder: "e.g. https://facebook.com/yourstore"
            glyph: "public"
            inputMethodHints: Qt.ImhUrlCharactersOnly
            fieldController: tab.controller ? tab.controller.facebookController : null
        }
        AppTextField {
            outlined: false
            objectName: "instagramField"
            label: "Instagram Profile URL"
            placeholder: "e.g. https://instagram.com/yourstore"
            glyph: "photo_camera"
            inputMethodHints: Qt.ImhUrlCharactersOnly
            fieldController: tab.controller ? tab.controller.instagramController : null
        }
        AppTextField {
            outlined: false
            objectName: "twitterField"
            label: "Twitter Profile URL"
            placeholder: "e.g. https://twitter.com/yourstore"
            glyph: "alternate_email"
            inputMethodHints: Qt.ImhUrlCharactersOnly
            fieldController: tab.controller ? tab.controller.twitterController : null
        }
        AppTextField {
            outlined: false
            objectName: "linkedinField"
            label: "LinkedIn Profile URL"
            placeholder: "e.g. https://linkedin.com/company/yourstore"
            glyph: "work"
            inputMethodHints: Qt.ImhUrlCharactersOnly
            fieldController: tab.controller ? tab.controller.linkedinController : null
        }
    }
}
