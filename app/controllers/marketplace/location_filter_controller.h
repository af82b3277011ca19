#pragma once
// The location filter sheet's logic: copies of the shopper's filters,
// edited in the sheet and written back to UserLocationService only by
// "Apply Location Filters"; the country, state and city are picked through
// the shared GeoPicker, by names.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

#include "controllers/common/geo_picker.h"
#include "core/lifecycle.h"
#include "models/entry_list_model.h"
#include "storage/task_guard.h"

class UserLocationService;

class LocationFilterController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList countries READ countries NOTIFY listsChanged)
    Q_PROPERTY(QVariantList states READ states NOTIFY listsChanged)
    Q_PROPERTY(QVariantList cities READ cities NOTIFY listsChanged)
    // Searchable picker entries: {id, name, subtitle when not empty}.
    Q_PROPERTY(EntryListModel* countryEntries READ countryEntries CONSTANT)
    Q_PROPERTY(EntryListModel* stateEntries READ stateEntries CONSTANT)
    Q_PROPERTY(EntryListModel* cityEntries READ cityEntries CONSTANT)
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

    // The lists' records as QML maps, ids as text.
    QVariantList countries() const;
    QVariantList states() const;
    QVariantList cities() const;
    EntryListModel* countryEntries() const { return m_countryEntries; }
    EntryListModel* stateEntries() const { return m_stateEntries; }
    EntryListModel* cityEntries() const { return m_cityEntries; }
    // The names chosen; none when empty.
    QVariant selectedCountry() const { return opt(m_geo.countryName()); }
    QVariant selectedState() const { return opt(m_geo.stateName()); }
    QVariant selectedCity() const { return opt(m_geo.cityName()); }
    // The ids found for them in the lists.
    std::optional<QString> selectedCountryId() const { return optText(m_geo.countryId()); }
    std::optional<QString> selectedStateId() const { return optText(m_geo.stateId()); }
    QVariant radiusKm() const { return m_radius ? QVariant(*m_radius) : QVariant(); }
    QString sortBy() const { return m_sortBy; }
    bool isLoading() const { return m_geo.isLoading(); }
    QString countryHint() const;
    QString stateHint() const;
    QString cityHint() const;
    bool stateEnabled() const { return !m_geo.states().empty(); }
    bool cityEnabled() const { return !m_geo.cities().empty(); }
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
    static QVariant opt(const QString& v) { return v.isEmpty() ? QVariant() : QVariant(v); }
    static std::optional<QString> optText(const QString& v)
    {
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    }
    QObject* locationServiceObject() const;
    // A list or a choice of the picker changed.
    void geographyChanged();

    QPointer<UserLocationService> m_service;
    std::optional<double> m_radius;
    QString m_sortBy = QStringLiteral("distance_asc");
    TaskScope m_tasks;
    // The lists are the same for anyone, so its look-ups outlive a sign-out;
    // only the latest look-up of the states and of the cities is applied.
    GeoPicker m_geo;
    // The pickers' entries, filled on every change of the lists.
    EntryListModel* m_countryEntries = new EntryListModel(this);
    EntryListModel* m_stateEntries = new EntryListModel(this);
    EntryListModel* m_cityEntries = new EntryListModel(this);
};
