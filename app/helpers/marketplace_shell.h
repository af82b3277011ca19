#pragma once
// What the marketplace home's frame, top bar and menus work out: the avatar
// pictures from the avatar service (installation setting "avatar_host"),
// the initials shown when a picture fails, the location text of the
// account menu, the site's legal pages, and the link between the home's
// controller and the shopper's location.

#include <QObject>
#include <QString>
#include <QVariant>

class MarketplaceHomeController;
class UserLocationService;

class MarketplaceShell : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY sessionChanged)
    // The user's business memberships ("business_id", "name", "role",
    // "is_active"), loaded by fetchMemberships.
    Q_PROPERTY(QVariantList memberships READ memberships NOTIFY membershipsChanged)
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

    QVariantList memberships() const { return m_memberships; }
    // GET business/memberships: a bare list or a success envelope replaces
    // the list; anything else leaves it.
    Q_INVOKABLE void fetchMemberships();
    // POST business/switch; on success the re-issued token is stored, a
    // forced pull starts and every route is replaced by the business home;
    // otherwise a snackbar "Error" says why.
    Q_INVOKABLE void switchBusiness(const QString& businessId);

signals:
    void sessionChanged();
    void membershipsChanged();

private:
    QVariantList m_memberships;
};
