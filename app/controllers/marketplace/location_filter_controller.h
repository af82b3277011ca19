#pragma once
// The location filter sheet's logic: copies of the shopper's filters,
// edited in the sheet and written back to UserLocationService only by
// "Apply Location Filters"; the country, state and city lists from GeoApi.

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"

class UserLocationService;

class LocationFilterController : public Controller {
    Q_OBJECT
    Q_PROPERTY(QVariantList countries READ countries NOTIFY listsChanged)
    Q_PROPERTY(QVariantList states READ states NOTIFY listsChanged)
    Q_PROPERTY(QVariantList cities READ cities NOTIFY listsChanged)
    // Searchable picker entries: {id, name, subtitle when not empty}.
    Q_PROPERTY(QVariantList countryEntries READ countryEntries NOTIFY listsChanged)
    Q_PROPERTY(QVariantList stateEntries READ stateEntries NOTIFY listsChanged)
    Q_PROPERTY(QVariantList cityEntries READ cityEntries NOTIFY listsChanged)
    Q_PROPERTY(QVariant selectedCountry READ selectedCountry NOTIFY valuesChanged)
    Q_PROPERTY(QVariant selectedState READ selectedState NOTIFY valuesChanged)
    Q_PROPERTY(QVariant selectedCity READ selectedCity NOTIFY valuesChanged)
    Q_PROPERTY(QVariant radiusKm READ radiusKm NOTIFY valuesChanged)
    Q_PROPERTY(QString sortBy READ sortBy NOTIFY valuesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString countryHint READ countryHint NOTIFY hintsChanged)
    Q_PROPERTY(QString stateHint READ stateHint NOTIFY hintsChanged)
    Q_PROPERTY(QString cityHint READ cityHint NOTIFY hintsChanged)
    Q_PROPERTY(bool stateEnabled READ stateEnabled NOTIFY hintsChanged)
    Q_PROPERTY(bool cityEnabled READ cityEnabled NOTIFY hintsChanged)
    Q_PROPERTY(QString radiusText READ radiusText NOTIFY valuesChanged)
    Q_PROPERTY(QString sliderLabel READ sliderLabel NOTIFY valuesChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY valuesChanged)
    // The service the sheet edits (for the GPS row's label and spinner).
    Q_PROPERTY(QObject* locationService READ locationServiceObject CONSTANT)
public:
    // The registered service is used when none is given.
    explicit LocationFilterController(UserLocationService* service = nullptr, QObject* parent = nullptr);

    QVariantList countries() const { return m_countries; }
    QVariantList states() const { return m_states; }
    QVariantList cities() const { return m_cities; }
    QVariantList countryEntries() const;
    QVariantList stateEntries() const;
    QVariantList cityEntries() const;
    QVariant selectedCountry() const { return opt(m_country); }
    QVariant selectedState() const { return opt(m_state); }
    QVariant selectedCity() const { return opt(m_city); }
    std::optional<QString> selectedCountryId() const { return m_countryId; }
    std::optional<QString> selectedStateId() const { return m_stateId; }
    QVariant radiusKm() const { return m_radius ? QVariant(*m_radius) : QVariant(); }
    QString sortBy() const { return m_sortBy; }
    bool isLoading() const { return m_loading > 0; }
    QString countryHint() const;
    QString stateHint() const;
    QString cityHint() const;
    bool stateEnabled() const { return !m_states.isEmpty(); }
    bool cityEnabled() const { return !m_cities.isEmpty(); }
    QString radiusText() const;
    QString sliderLabel() const;
    double sliderValue() const { return m_radius ? *m_radius : 100.0; }

    // Copies the service's values and loads the countries (and, in turn, the
    // states and cities of a chosen country and state).
    Q_INVOKABLE void open();
    QCoro::Task<void> openAsync();
    Q_INVOKABLE void selectCountry(const QString& name);
    Q_INVOKABLE void selectState(const QString& name);
    Q_INVOKABLE void selectCity(const QString& name);
    Q_INVOKABLE void moveSlider(double value);
    Q_INVOKABLE void selectSort(const QString& key);
    Q_INVOKABLE void resetAll();
    // Writes the values into the service (country, state, city, radius,
    // sort, in this order).
    Q_INVOKABLE void apply();

signals:
    void listsChanged();
    void valuesChanged();
    void isLoadingChanged();
    void hintsChanged();

private:
    static QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
    QObject* locationServiceObject() const;
    QCoro::Task<void> loadCountries();
    QCoro::Task<void> loadStates(QString countryId);
    QCoro::Task<void> loadCities(QString stateId);
    void beginLoad();
    void endLoad();

    QPointer<UserLocationService> m_service;
    QVariantList m_countries, m_states, m_cities;
    std::optional<QString> m_country, m_countryId, m_state, m_stateId, m_city;
    std::optional<double> m_radius;
    QString m_sortBy = QStringLiteral("distance_asc");
    int m_loading = 0;
    // The lists are the same for anyone. Only the latest load of the states
    // and of the cities is applied.
    TaskScope m_tasks;
    LatestOf m_stateLoads;
    LatestOf m_cityLoads;
};
