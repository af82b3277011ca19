#pragma once
// What the marketplace home's frame, top bar and menus work out: the avatar
// pictures from the avatar service (installation setting "avatar_host"),
// the initials shown when a picture fails, the location text of the
// account menu, the site's legal pages, and the link between the home's
// controller and the shopper's location. The memberships and the business
// switch are BusinessController's (the home controller's businessController).

#include "core/qml_singleton.h"
#include <QObject>
#include <QString>
#include <QVariant>

class MarketplaceHomeController;
class UserLocationService;

class MarketplaceShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static MarketplaceShell* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<MarketplaceShell>(); }

private:
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY sessionChanged)
public:
    explicit MarketplaceShell(QObject* parent = nullptr);

    bool signedIn() const;

    // The top bar's avatar: the user's own picture, else the service's
    // picture for the name ("User" when empty).
    Q_INVOKABLE static QString avatarUrl(const QString& userName, const QString& userAvatarUrl);
    // The drawer header's: the same for the shown name, other colours.
    Q_INVOKABLE static QString drawerAvatarUrl(const QString& shownName, const QString& userAvatarUrl);
    // First letters of the first two words of the trimmed name, upper case;
    // "U" for an empty name.
    Q_INVOKABLE static QString initials(const QString& name);
    // The account menu's location: city, else state, else country, else
    // the label; "Current Location" when that is empty or still detecting.
    Q_INVOKABLE static QString locationText(const QVariant& city, const QVariant& state, const QVariant& country,
                                            const QString& label);
    // "https://<site_host><path>".
    Q_INVOKABLE static QString siteUrl(const QString& path);
    // Applies "dark" or "light" to the whole application at once and stores
    // it without waiting for the write.
    Q_INVOKABLE static void setAppearance(const QString& mode);
    // A dialog or sheet over the top page (it closes on back and Escape).
    Q_INVOKABLE static QObject* showDialog(const QString& url);
    // Pushes the create-business page (a page of its own, not a route).
    Q_INVOKABLE static void openCreateBusiness();
    // The storefront key (controller tag) of a storefront route's arguments.
    Q_INVOKABLE static QString storefrontKey(const QVariant& arguments);

    // Feeds the location's values into the home's listing requests and
    // re-runs them when the position, a filter or the sort changes.
    Q_INVOKABLE static void link(QObject* home, QObject* location);
    static void link(MarketplaceHomeController* home, UserLocationService* location);

signals:
    void sessionChanged();
};
