#pragma once
// The web site's legal pages, shown in the embedded web page by the
// registration page (and later by the marketplace shell and the settings).

#include <QString>

class LegalPages {
public:
    LegalPages() = delete;

    // "https://" and the site host setting ("site_host").
    static QString siteUrl();
    static QString privacyPolicyUrl();   // site + "/privacy-policy"
    static QString termsUrl();           // site + "/terms"
    static QString privacyPolicyTitle() { return QStringLiteral("Privacy Policy"); }
    static QString termsTitle() { return QStringLiteral("Terms of Service"); }
};
