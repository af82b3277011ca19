/*
 * Backs a QML singleton with static helpers for the marketplace home's frame, plus one signedIn
 * property. Session changes and clears are both relayed as sessionChanged so QML re-reads
 * signedIn. Avatar addresses are built from the "avatar_host" installation setting. link() wires a
 * home controller to a location service, passing the position and sort into its listing requests
 * and re-running them when either changes.
 */
#include "controllers/marketplace/marketplace_shell.h"

#include "controllers/marketplace/business_storefront_controller.h"

#include "api/api_types.h"
#include "api/business_api.h"
#include "constants/installation_settings.h"
#include "controllers/common/appearance.h"
#include "core/shell.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/async.h"
#include "services/location/user_location_service.h"
#include "services/platform/url_launcher.h"
#include "storage/session_manager.h"

#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
QString avatarService(const QString& name, const char* colours)
{
    // A host, or a whole origin ("http://127.0.0.1:8080").
    const QString host = InstallationSettings::value(u"avatar_host"_s);
    const QString origin = host.contains(u"://"_s) ? host : u"https://"_s + host;
    return origin + u"/api/?name="_s + QString::fromLatin1(QUrl::toPercentEncoding(name)) +
           QLatin1String(colours);
}

QString textOf(const QVariant& v)
{
    // An invalid or null variant becomes an empty string rather than a converted text.
    return (v.isValid() && !v.isNull()) ? v.toString() : QString();
}
} // namespace

MarketplaceShell::MarketplaceShell(QObject* parent) : QObject(parent)
{
    // Both a change and a clear are forwarded as the same signal, so signedIn is re-read after
    // either.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &MarketplaceShell::sessionChanged);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &MarketplaceShell::sessionChanged);
}

bool MarketplaceShell::signedIn() const
{
    return SessionManager::isLoggedIn();
}

QString MarketplaceShell::avatarUrl(const QString& userName, const QString& userAvatarUrl)
{
    if (!userAvatarUrl.isEmpty())
        return userAvatarUrl;
    return avatarService(userName.isEmpty() ? u"User"_s : userName, "&background=35A79C&color=fff&bold=true");
}

QString MarketplaceShell::drawerAvatarUrl(const QString& shownName, const QString& userAvatarUrl)
{
    if (!userAvatarUrl.isEmpty())
        return userAvatarUrl;
    // Unlike avatarUrl, an empty shown name is passed through as is, without the "User" default.
    return avatarService(shownName, "&background=ffffff&color=35A79C&bold=true");
}

QString MarketplaceShell::initials(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"U"_s;
    // Empty pieces from repeated spaces are skipped, so "  ada  lovelace king " gives "AL" and
    // "ada" gives "A".
    const QStringList parts = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < parts.size() && i < 2; ++i)
        out += parts[i].left(1);
    return out.toUpper();
}

QString MarketplaceShell::locationText(const QVariant& city, const QVariant& state, const QVariant& country,
                                       const QString& label)
{
    QString text = textOf(city);
    if (text.isEmpty())
        text = textOf(state);
    if (text.isEmpty())
        text = textOf(country);
    if (text.isEmpty())
        text = label;
    // Also covers a label that is empty or still holds the detecting placeholder.
    if (text.isEmpty() || text == UserLocationService::kDetecting)
        return u"Current Location"_s;
    return text;
}

QString MarketplaceShell::siteUrl(const QString& path)
{
    // The host is used untrimmed and the path is appended as given, so the path needs its leading
    // "/".
    return u"https://"_s + InstallationSettings::value(u"site_host"_s) + path;
}

QString MarketplaceShell::storefrontKey(const QVariant& arguments)
{
    return BusinessStorefrontController::storefrontKey(arguments);
}

void MarketplaceShell::link(QObject* home, QObject* location)
{
    // Objects of the wrong type cast to null, and the typed overload then returns without linking.
    link(qobject_cast<MarketplaceHomeController*>(home), qobject_cast<UserLocationService*>(location));
}

void MarketplaceShell::link(MarketplaceHomeController* home, UserLocationService* location)
{
    if (!home || !location)
        return;
    // The QPointer lets both callbacks notice a destroyed location: the source hands null to
    // FeedLocation::of, and the sink drops the sort.
    QPointer<UserLocationService> loc(location);
    home->setLocationSource([loc]() { return FeedLocation::of(loc.data()); });
    home->setLocationSortSink([loc](const QString& sort) {
        if (loc)
            loc->setSortBy(sort);
    });
    // Each connection uses home as its context, so it is removed when either the home or the
    // location is destroyed.
    const auto rerun = [home] { home->rerunListings(); };
    for (auto sig : {&UserLocationService::latitudeChanged, &UserLocationService::longitudeChanged,
                     &UserLocationService::countryChanged, &UserLocationService::stateChanged,
                     &UserLocationService::cityChanged, &UserLocationService::radiusKmChanged})
        QObject::connect(location, sig, home, rerun);
    QObject::connect(location, &UserLocationService::sortByChanged, home, [home, loc] {
        // The sort is copied into the home's filter only when it is non-empty and differs; the
        // listings re-run either way.
        if (loc && !loc->sortBy().isEmpty() && loc->sortBy() != home->sortBy())
            home->filterSortBy(loc->sortBy());
        home->rerunListings();
    });
}

void MarketplaceShell::setAppearance(const QString& mode)
{
    Appearance::apply(mode);
}

void MarketplaceShell::openCreateBusiness()
{
    startDetached(Navigator::instance()->pushPage(QUrl(u"qrc:/activities/business/workspace/CreateBusinessActivity.qml"_s)),
                  u"MarketplaceShell"_s);
}

QObject* MarketplaceShell::showDialog(const QString& url)
{
    return Shell::showDialog(QUrl(url));
}
