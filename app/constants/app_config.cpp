/*
 * Supplies backend addresses and currency symbols. The three base settings are read from
 * InstallationSettings on every call, and each endpoint appends a fixed path to apiUrl, so
 * changing that one setting moves every endpoint.
 */
#include "constants/app_config.h"

#include "constants/installation_settings.h"

QString AppConfig::apiUrl() { return InstallationSettings::value(QStringLiteral("api_url")); }
QString AppConfig::socketUrl() { return InstallationSettings::value(QStringLiteral("socket_url")); }
QString AppConfig::sentryDsn() { return InstallationSettings::value(QStringLiteral("sentry_dsn")); }

// apiUrl is used as is, with no slash added or removed before the path is appended.
QString AppConfig::versionCheckEndpoint() { return apiUrl() + QStringLiteral("/health/app-version"); }
QString AppConfig::loginEndpoint() { return apiUrl() + QStringLiteral("/auth/login"); }
QString AppConfig::registerEndpoint() { return apiUrl() + QStringLiteral("/auth/register"); }
QString AppConfig::passwordResetEndpoint() { return apiUrl() + QStringLiteral("/auth/password-reset/request"); }
QString AppConfig::profileEndpoint() { return apiUrl() + QStringLiteral("/auth/profile"); }
QString AppConfig::avatarUploadEndpoint() { return apiUrl() + QStringLiteral("/auth/profile/avatar"); }
QString AppConfig::changePasswordEndpoint() { return apiUrl() + QStringLiteral("/auth/change-password"); }
QString AppConfig::setup2faEndpoint() { return apiUrl() + QStringLiteral("/auth/2fa/setup"); }
QString AppConfig::verify2faEndpoint() { return apiUrl() + QStringLiteral("/auth/2fa/verify"); }
QString AppConfig::disable2faEndpoint() { return apiUrl() + QStringLiteral("/auth/2fa/disable"); }
QString AppConfig::logoutEndpoint() { return apiUrl() + QStringLiteral("/auth/logout"); }
// This endpoint keeps a trailing slash, unlike the others.
QString AppConfig::businessEndpoint() { return apiUrl() + QStringLiteral("/business/"); }
QString AppConfig::businessMembershipsEndpoint() { return apiUrl() + QStringLiteral("/business/memberships"); }
QString AppConfig::businessSwitchEndpoint() { return apiUrl() + QStringLiteral("/business/switch"); }
QString AppConfig::favoritesEndpoint() { return apiUrl() + QStringLiteral("/marketplace/favorites"); }
QString AppConfig::marketplaceFeedEndpoint() { return apiUrl() + QStringLiteral("/marketplace/feed"); }

// Lookup ignores case for the four known codes; any other code comes back as given plus a space,
// so "jpy" becomes "jpy " and an empty code becomes a single space.
QString AppConfig::getCurrencySymbolFromCode(const QString& code)
{
    const QString upper = code.toUpper();
    if (upper == QLatin1String("NGN"))
        return QStringLiteral("₦");
    if (upper == QLatin1String("USD"))
        return QStringLiteral("$");
    if (upper == QLatin1String("EUR"))
        return QStringLiteral("€");
    if (upper == QLatin1String("GBP"))
        return QStringLiteral("£");
    return code + QLatin1Char(' ');
}
