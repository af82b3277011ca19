#pragma once
// The program's static configuration. Every backend URL is built from
// apiUrl, so that one setting moves the whole client to another backend.

#include <QString>

class AppConfig {
public:
    AppConfig() = delete;

    static QString apiUrl();
    static QString socketUrl();
    static QString sentryDsn();

    static QString versionCheckEndpoint();
    static QString loginEndpoint();
    static QString registerEndpoint();
    static QString passwordResetEndpoint();
    static QString profileEndpoint();
    static QString avatarUploadEndpoint();
    static QString changePasswordEndpoint();
    static QString setup2faEndpoint();
    static QString verify2faEndpoint();
    static QString disable2faEndpoint();
    static QString logoutEndpoint();
    static QString businessEndpoint();
    static QString businessMembershipsEndpoint();
    static QString businessSwitchEndpoint();
    static QString favoritesEndpoint();
    static QString marketplaceFeedEndpoint();

    static QString getCurrencySymbolFromCode(const QString& code);
};
