#pragma once
// Settings of the installation: the backend hosts, the crash-report DSN, the
// Firebase options and the outside web services the screens link to.
//
// Each value is read, in this order, from the environment variable
// VENDROVA_<KEY in upper case>, from the file "vendrova.ini" beside the
// program (or the file VENDROVA_SETTINGS_FILE names), and from the built-in
// default below; an empty value (an API base of slashes only too) means
// "use the next source". The file holds
// "key = value" lines (in a section such as "[installation]" or at the top;
// ";" or "#" begin a comment line) and a value is read as written: only the
// blanks around it and one pair of surrounding double quotes are dropped.
// The API bases (api_url, geo_api_url) lose any trailing slash. The file is
// read once and cached; tests call reload().

#include <QString>
#include <QStringList>

class InstallationSettings {
public:
    static QString value(const QString& key);
    // Every key with a built-in default, in a stable order (for the README
    // and the tests).
    static QStringList keys();
    // The keys whose value names a host, an origin or a URL (benchmarks and
    // tests point every one of them at loopback).
    static QStringList hostKeys();
    static QString builtInDefault(const QString& key);
    static void reload();
};
