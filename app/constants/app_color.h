#pragma once
// Theme-dependent colours that screens use directly, and the colours of the
// order-status badges. Every getter looks at the running theme each time.

#include "core/qml_singleton.h"
#include <QColor>
#include <QObject>
#include <QString>

#include "core/snackbar.h"

class AppColor {
public:
    AppColor() = delete;

    static QColor background();
    static QColor surface();
    static QColor label();
    static QColor sublabel();
    static QColor hint();
    static QColor inputBackground();

    // The status is upper-cased before it is compared.
    static QColor getStatusTextColor(const QString& status);
    static QColor getStatusBgColor(const QString& status);

    // The light and dark themes' colours, shared by the shell, the themed
    // popups (components/AppPopup.qml) and the pages. "scheme" surface and
    // background are the themes' own, which differ from the `surface` and
    // `background` above that screens use directly.
    static QColor pageBackground();
    static QColor primary() { return QColor::fromRgba(0xFF35A79C); }
    static QColor onPrimary();
    static QColor secondary() { return QColor::fromRgba(0xFF2F65F6); }
    static QColor onSecondary() { return QColor::fromRgba(0xFF000000); }
    static QColor error() { return QColor::fromRgba(0xFFEF777B); }
    static QColor onError();
    static QColor schemeSurface();
    static QColor onSchemeSurface();
    static QColor schemeBackground();
    static QColor onSchemeBackground();
    // The brand teal a shade darker, so that its white title and icons read.
    static QColor appBarBackground() { return QColor::fromRgba(MessageColor::brand); }
    static QColor appBarForeground() { return QColor::fromRgba(0xFFFFFFFF); }
    // The business workspace's app bar: dark slate in both themes.
    static QColor businessAppBar() { return QColor::fromRgba(0xFF384050); }

    // The brand teal where it must be read: as text or an icon on the
    // theme's surfaces (a shade darker in the light theme, lighter in the
    // dark one, 4.5:1 or better on both surfaces), and as the fill of a
    // primary button under `onPrimary` (the ink itself in the light theme,
    // the brand colour in the dark one).
    static QColor primaryInk();
    static QColor primaryFill();

    // Fills that pages give their own buttons, each with the colour of its
    // label (4.5:1 or better), the same in both themes: a destructive
    // action, a success or confirmation, a warning, a WhatsApp share and an
    // informative action.
    static QColor dangerFill() { return QColor::fromRgba(MessageColor::error); }
    static QColor onDanger() { return QColor::fromRgba(MessageColor::onError); }
    static QColor successFill() { return QColor::fromRgba(MessageColor::success); }
    static QColor onSuccess() { return QColor::fromRgba(MessageColor::onSuccess); }
    static QColor warningFill() { return QColor::fromRgba(MessageColor::warning); }
    static QColor onWarning() { return QColor::fromRgba(MessageColor::onWarning); }
    static QColor whatsappFill() { return QColor::fromRgba(0xFF25D366); }
    static QColor onWhatsapp() { return Qt::black; }
    static QColor infoFill() { return QColor::fromRgba(MessageColor::info); }
    static QColor onInfo() { return QColor::fromRgba(MessageColor::onInfo); }

    // Green and red as text on the theme's surfaces (money in and out,
    // success and failure): 4.5:1 or better on the surface and the page,
    // and on the pale tints of their own colour that badges sit on.
    static QColor successText();
    static QColor dangerText();

    // A colour of the design (a role's, a status's, a category's) made
    // readable, keeping its hue: as text on `ground` (a shade darker on a
    // light ground, lighter on a dark one, only as far as 4.5:1 takes,
    // measured on a faint tint (up to 30 %) of the colour over the ground, as its chips
    // have), or as a fill under white text (a shade darker where white
    // does not read on it).
    static QColor ink(const QColor& colour, const QColor& ground);
    static QColor fillUnderWhite(const QColor& colour);
};

// The QML singleton "AppColor": the same getters as properties that change
// with the theme.
class AppColorObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppColor)
    QML_SINGLETON
public:
    static AppColorObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<AppColorObject>(); }

private:
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor label READ label NOTIFY changed)
    Q_PROPERTY(QColor sublabel READ sublabel NOTIFY changed)
    Q_PROPERTY(QColor hint READ hint NOTIFY changed)
    Q_PROPERTY(QColor inputBackground READ inputBackground NOTIFY changed)
    // The running theme's colours.
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary READ onSecondary CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor schemeSurface READ schemeSurface NOTIFY changed)
    Q_PROPERTY(QColor onSchemeSurface READ onSchemeSurface NOTIFY changed)
    Q_PROPERTY(QColor schemeBackground READ schemeBackground NOTIFY changed)
    Q_PROPERTY(QColor onSchemeBackground READ onSchemeBackground NOTIFY changed)
    Q_PROPERTY(QColor appBarBackground READ appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground CONSTANT)
    Q_PROPERTY(QColor businessAppBar READ businessAppBar CONSTANT)
    Q_PROPERTY(QColor primaryInk READ primaryInk NOTIFY changed)
    Q_PROPERTY(QColor primaryFill READ primaryFill NOTIFY changed)
    Q_PROPERTY(QColor dangerFill READ dangerFill CONSTANT)
    Q_PROPERTY(QColor onDanger READ onDanger CONSTANT)
    Q_PROPERTY(QColor successFill READ successFill CONSTANT)
    Q_PROPERTY(QColor onSuccess READ onSuccess CONSTANT)
    Q_PROPERTY(QColor warningFill READ warningFill CONSTANT)
    Q_PROPERTY(QColor onWarning READ onWarning CONSTANT)
    Q_PROPERTY(QColor whatsappFill READ whatsappFill CONSTANT)
    Q_PROPERTY(QColor onWhatsapp READ onWhatsapp CONSTANT)
    Q_PROPERTY(QColor infoFill READ infoFill CONSTANT)
    Q_PROPERTY(QColor onInfo READ onInfo CONSTANT)
    Q_PROPERTY(QColor successText READ successText NOTIFY changed)
    Q_PROPERTY(QColor dangerText READ dangerText NOTIFY changed)
public:
    explicit AppColorObject(QObject* parent = nullptr);
    QColor background() const { return AppColor::background(); }
    QColor surface() const { return AppColor::surface(); }
    QColor label() const { return AppColor::label(); }
    QColor sublabel() const { return AppColor::sublabel(); }
    QColor hint() const { return AppColor::hint(); }
    QColor inputBackground() const { return AppColor::inputBackground(); }
    QColor pageBackground() const { return AppColor::pageBackground(); }
    QColor primary() const { return AppColor::primary(); }
    QColor onPrimary() const { return AppColor::onPrimary(); }
    QColor secondary() const { return AppColor::secondary(); }
    QColor onSecondary() const { return AppColor::onSecondary(); }
    QColor error() const { return AppColor::error(); }
    QColor onError() const { return AppColor::onError(); }
    QColor schemeSurface() const { return AppColor::schemeSurface(); }
    QColor onSchemeSurface() const { return AppColor::onSchemeSurface(); }
    QColor schemeBackground() const { return AppColor::schemeBackground(); }
    QColor onSchemeBackground() const { return AppColor::onSchemeBackground(); }
    QColor appBarBackground() const { return AppColor::appBarBackground(); }
    QColor appBarForeground() const { return AppColor::appBarForeground(); }
    QColor businessAppBar() const { return AppColor::businessAppBar(); }
    QColor primaryInk() const { return AppColor::primaryInk(); }
    QColor primaryFill() const { return AppColor::primaryFill(); }
    QColor dangerFill() const { return AppColor::dangerFill(); }
    QColor onDanger() const { return AppColor::onDanger(); }
    QColor successFill() const { return AppColor::successFill(); }
    QColor onSuccess() const { return AppColor::onSuccess(); }
    QColor warningFill() const { return AppColor::warningFill(); }
    QColor onWarning() const { return AppColor::onWarning(); }
    QColor whatsappFill() const { return AppColor::whatsappFill(); }
    QColor onWhatsapp() const { return AppColor::onWhatsapp(); }
    QColor infoFill() const { return AppColor::infoFill(); }
    QColor onInfo() const { return AppColor::onInfo(); }
    QColor successText() const { return AppColor::successText(); }
    QColor dangerText() const { return AppColor::dangerText(); }
    // Pass the ground the text stands on (AppColor.surface, say): the
    // binding then follows the theme.
    Q_INVOKABLE QColor ink(const QColor& colour, const QColor& ground) const { return AppColor::ink(colour, ground); }
    Q_INVOKABLE QColor fillUnderWhite(const QColor& colour) const { return AppColor::fillUnderWhite(colour); }
    Q_INVOKABLE QColor getStatusTextColor(const QString& status) const { return AppColor::getStatusTextColor(status); }
    Q_INVOKABLE QColor getStatusBgColor(const QString& status) const { return AppColor::getStatusBgColor(status); }
signals:
    void changed();
};
