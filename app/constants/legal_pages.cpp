#include "constants/legal_pages.h"

#include "constants/installation_settings.h"

QString LegalPages::siteUrl()
{
    QString host = InstallationSettings::value(QStringLiteral("site_host")).trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QStringLiteral("https://") + host;
}

QString LegalPages::privacyPolicyUrl()
{
    return siteUrl() + QStringLiteral("/privacy-policy");
}

QString LegalPages::termsUrl()
{
    return siteUrl() + QStringLiteral("/terms");
}
