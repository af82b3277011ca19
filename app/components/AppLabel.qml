// The project's text element: a Label that shows its text as plain text.
// Every page, dialog and sheet uses it instead of a bare Text or Label, so
// that a text from outside (a backend answer, a route argument, the
// clipboard) is never read as markup: no styling, no links, and no image it
// names is ever fetched.
import QtQuick
import QtQuick.Controls

Label {
    textFormat: Text.PlainText
    // A glyph of the bundled icon font is a picture, not words: a screen
    // reader does not read its name ("shopping_cart") beside its button's.
    Accessible.ignored: font.family === "Material Icons"
}
