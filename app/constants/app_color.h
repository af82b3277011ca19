#pragma once
// Theme-dependent colours that screens use directly, and the colours of the
// order-status badges. Every getter looks at the running theme each time.

#include <QColor>
#include <QObject>
#include <QString>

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
    static QColor appBarBackground() { return QColor::fromRgba(0xFF35A79C); }
    static QColor appBarForeground() { return QColor::fromRgba(0xFFFFFFFF); }
    // The business workspace's app bar: dark slate in both themes.
    static QColor businessAppBar() { return QColor::fromRgba(0xFF384050); }
};

// The QML singleton "AppColor": the same getters as properties that change
// with the theme.
class AppColorObject : public QObject {
    Q_OBJECT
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
    Q_INVOKABLE QColor getStatusTextColor(const QString& status) const { return AppColor::getStatusTextColor(status); }
    Q_INVOKABLE QColor getStatusBgColor(const QString& status) const { return AppColor::getStatusBgColor(status); }
signals:
    void changed();
};
