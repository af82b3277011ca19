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

    // Brand and theme colours shared by the shell and the pages.
    static QColor primary() { return QColor::fromRgba(0xFF35A79C); }
    static QColor secondary() { return QColor::fromRgba(0xFF2F65F6); }
    static QColor error() { return QColor::fromRgba(0xFFEF777B); }
    // The business workspace's app bar is dark in both themes; what sits on
    // it is white.
    static QColor appBarBackground();
    static QColor onAppBar() { return QColor::fromRgba(0xFFFFFFFF); }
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
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    // The page background and the on-colours of the running theme.
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor appBarBackground READ appBarBackground NOTIFY changed)
    Q_PROPERTY(QColor onAppBar READ onAppBar CONSTANT)
public:
    explicit AppColorObject(QObject* parent = nullptr);
    QColor background() const { return AppColor::background(); }
    QColor surface() const { return AppColor::surface(); }
    QColor label() const { return AppColor::label(); }
    QColor sublabel() const { return AppColor::sublabel(); }
    QColor hint() const { return AppColor::hint(); }
    QColor inputBackground() const { return AppColor::inputBackground(); }
    QColor primary() const { return AppColor::primary(); }
    QColor secondary() const { return AppColor::secondary(); }
    QColor error() const { return AppColor::error(); }
    QColor pageBackground() const;
    QColor onPrimary() const;
    QColor appBarBackground() const { return AppColor::appBarBackground(); }
    QColor onAppBar() const { return AppColor::onAppBar(); }
    Q_INVOKABLE QColor getStatusTextColor(const QString& status) const { return AppColor::getStatusTextColor(status); }
    Q_INVOKABLE QColor getStatusBgColor(const QString& status) const { return AppColor::getStatusBgColor(status); }
signals:
    void changed();
};
