#pragma once
// A fake backend for the geography look-ups, a fresh preferences store and
// the geolocator plugin on a test registrar, fed by NMEA data.

#include "await_task.h"
#include "api/api_client.h"
#include "constants/installation_settings.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "geolocator/geolocator_plugin.h"
#include "nmea.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

#include "../plugins/plugin_test_support.h"

#include <QSettings>
#include <memory>

class LocationHarness {
public:
    FakeBackend backend;
    TestRegistrar registrar;
    std::unique_ptr<GeolocatorPlugin> plugin;

    LocationHarness()
    {
        qputenv("VENDROVA_API_URL", backend.apiUrl().toUtf8());
        qputenv("VENDROVA_GEO_API_URL", backend.apiUrl().toUtf8());
        InstallationSettings::reload();
        SessionManager::resetForTests();
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());
        SessionManager::preferences()->clear();
    }
    ~LocationHarness() { ApiClient::network()->clearConnectionCache(); }

    // "fix": a receiver with a fix in Lagos' Ikeja; "silent": one that never
    // answers; "none": no position source; "absent": no plugin at all.
    void useReceiver(const QString& kind)
    {
        plugin.reset();
        if (kind == QLatin1String("absent"))
            return;
        GeolocatorPlugin::SourceFactory factory;
        if (kind == QLatin1String("fix"))
            factory = [](QObject* p) { return Nmea::replaying(Nmea::fix("0636.108", 'N', "00321.192", 'E'), p); };
        else if (kind == QLatin1String("silent"))
            factory = [](QObject* p) { return Nmea::silent(p); };
        else
            factory = [](QObject*) -> QGeoPositionInfoSource* { return nullptr; };
        plugin = std::make_unique<GeolocatorPlugin>(registrar.messenger(), factory);
    }
};
