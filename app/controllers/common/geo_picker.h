#pragma once

// The address pickers (country, state, city) and the map pin that the
// business creation form and the store location form share; the
// marketplace's location filter picks its region through it too, by names.

#include "controllers/common/geo_picker_items.h"
#include "models/entry_list_model.h"
#include "services/platform/geolocator.h"
#include "storage/task_guard.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The country, state and city pickers of an address and its map pin, held
// by the form's controller: the three lists, the entry chosen in each, the
// look-ups that fill them, and the pin's coordinates. The look-ups run under
// the owner's task scope; the states and the cities are each latest-wins.
// `changed` is called after every change of a list or a choice (the owner's
// geographyChanged), `pinChanged` after the pin moved (its
// coordinatesChanged), `loadingChanged` when the first look-up left or the
// last one came back (see isLoading()).
class GeoPicker {
public:
    // `taskName` names the owner's detached look-ups in the log. `bound`
    // says whether a look-up belongs to the session it started in; the
    // lists are the same for anyone, so an owner that outlives a sign-out
    // may keep them (SessionBound::Any).
    GeoPicker(TaskScope& tasks, QString taskName, std::function<void()> changed, std::function<void()> pinChanged,
              SessionBound bound = SessionBound::Yes, std::function<void()> loadingChanged = {});
    GeoPicker(const GeoPicker&) = delete;
    GeoPicker& operator=(const GeoPicker&) = delete;

    void setPin(double latitude, double longitude);
    // No pin any more (the country it was placed in was left).
    void clearPin();
    // The pin read from a stored record; nothing is called.
    void restorePin(std::optional<double> latitude, std::optional<double> longitude);

    // The location permission for capturing the pin from the device:
    // checked, and asked for when it is denied. None when `guard` stopped
    // holding meanwhile.
    static QCoro::Task<std::optional<Geolocator::Permission>> permission(TaskGuard& guard);

    // A choice read from a stored record (ids and names as they are);
    // nothing is called.
    void restore(QString countryId, QString countryName, QString stateId, QString stateName, QString cityId,
                 QString cityName);

    // Loads the countries; a task of the owner that went meanwhile leaves
    // them alone.
    QCoro::Task<void> loadCountries();
    // Chooses the default country ("NG", else the first of the list) and
    // gives its record back; none when the list is empty.
    std::optional<Json> chooseDefaultCountry();
    // Loads the states of a country (the cities of a state). Without
    // `keepChoice` the choices below it are cleared (and a cities look-up
    // of the old state is dropped).
    QCoro::Task<void> loadStates(QString countryId, bool keepChoice);
    QCoro::Task<void> loadCities(QString stateId, bool keepChoice);

    // The entry of that name is chosen and its record given back (none when
    // no entry has the name); a country or a state chosen starts the look-up
    // of the list below it.
    std::optional<Json> chooseCountry(const QString& name);
    std::optional<Json> chooseState(const QString& name);
    std::optional<Json> chooseCity(const QString& name);
    // Chooses `record` of the countries (states, cities) list without
    // starting a look-up.
    void setCountry(const Json& record);
    void setState(const Json& record);
    void setCity(const Json& record);

    // A choice held by names alone, whose ids are found in the lists (the
    // marketplace's location filter keeps and sends names). An empty name
    // is no choice.
    //
    // Loads the countries, then follows the names held (restore() with the
    // ids empty): the country of that name or ISO code ("iso2") gets its id
    // and its states are looked up; the state of that name in the answer
    // gets its id and its cities are looked up in turn.
    QCoro::Task<void> loadCountriesFollowingNames();
    // `name` becomes the country (the state) chosen, whether a list entry
    // has it or not: the choices below it, their lists and their look-ups in
    // flight are dropped at once, and the states (the cities) of the entry
    // of that name are looked up, followed as above.
    void chooseCountryName(const QString& name);
    void chooseStateName(const QString& name);
    // `name` becomes the city chosen, listed or not.
    void chooseCityName(const QString& name);
    // No country, state or city chosen and no states or cities listed (the
    // countries stay); a look-up in flight for them is dropped.
    void clearChoice();

    // Look-ups in flight, countries, states and cities together: each
    // counts from its start until its answer came back, applied or not.
    bool isLoading() const { return m_loads > 0; }

    const Json& countries() const { return m_countries; }
    const Json& states() const { return m_states; }
    const Json& cities() const { return m_cities; }
    const QString& countryId() const { return m_countryId; }
    const QString& countryName() const { return m_countryName; }
    const QString& stateId() const { return m_stateId; }
    const QString& stateName() const { return m_stateName; }
    const QString& cityName() const { return m_cityName; }

private:
    friend class GeoPickerForm;

    // What a look-up of a list does to the choices below it when its answer
    // is applied: clears them, keeps them, or keeps them and follows the
    // state's name into its cities (see loadCountriesFollowingNames()).
    enum class Below { Clear, Keep, Follow };
    // Loads the states of the country `parentId` (`states`), else the
    // cities of the state `parentId`; see loadStates().
    QCoro::Task<void> loadList(bool states, QString parentId, Below below);
    void dropStates();
    void dropCities();
    void beginLoad();
    void endLoad();
    // `record`'s id and name as the choice held in `id` and `name`.
    void take(const Json& record, QString& id, QString& name);
    // The entry of `list` named `wanted`, taken into `id` and `name`.
    std::optional<Json> pick(const Json& list, const QString& wanted, QString& id, QString& name);

    TaskScope& m_tasks;
    QString m_taskName;
    std::function<void()> m_changed;
    std::function<void()> m_pinChanged;
    SessionBound m_bound;
    std::function<void()> m_loadingChanged;
    int m_loads = 0;
    LatestOf m_stateLoads;
    LatestOf m_cityLoads;
    Json m_countries = Json::array();
    Json m_states = Json::array();
    Json m_cities = Json::array();
    // The three lists as picker entries, filled wherever the list changes.
    std::unique_ptr<EntryListModel> m_countryItems = std::make_unique<EntryListModel>();
    std::unique_ptr<EntryListModel> m_stateItems = std::make_unique<EntryListModel>();
    std::unique_ptr<EntryListModel> m_cityItems = std::make_unique<EntryListModel>();
    QString m_countryId, m_countryName, m_stateId, m_stateName, m_cityId, m_cityName;
    std::optional<double> m_latitude, m_longitude;
};

// The part of a form's controller that picks an address: its GeoPicker and
// the readers its properties are bound to (the QML of both forms reads the
// same names). The controller derives from it after its QObject base.
class GeoPickerForm {
public:
    // The pickers' entries, filled once per answer.
    EntryListModel* countryItems() const { return m_geo.m_countryItems.get(); }
    EntryListModel* stateItems() const { return m_geo.m_stateItems.get(); }
    EntryListModel* cityItems() const { return m_geo.m_cityItems.get(); }
    const Json& countries() const { return m_geo.m_countries; }
    const Json& states() const { return m_geo.m_states; }
    const Json& cities() const { return m_geo.m_cities; }
    QString countryId() const { return m_geo.m_countryId; }
    QString countryName() const { return m_geo.m_countryName; }
    QString stateId() const { return m_geo.m_stateId; }
    QString stateName() const { return m_geo.m_stateName; }
    QString cityId() const { return m_geo.m_cityId; }
    QString cityName() const { return m_geo.m_cityName; }
    // The pin's coordinates; none is an invalid value.
    QVariant latitude() const { return m_geo.m_latitude ? QVariant(*m_geo.m_latitude) : QVariant(); }
    QVariant longitude() const { return m_geo.m_longitude ? QVariant(*m_geo.m_longitude) : QVariant(); }

protected:
    // `tasks` is the controller's task scope: only its address is taken
    // here, so it may be a member the controller constructs afterwards.
    GeoPickerForm(TaskScope& tasks, QString taskName, std::function<void()> changed,
                  std::function<void()> pinChanged)
        : m_geo(tasks, std::move(taskName), std::move(changed), std::move(pinChanged))
    {
    }
    ~GeoPickerForm() = default;

    std::optional<double> pinLatitude() const { return m_geo.m_latitude; }
    std::optional<double> pinLongitude() const { return m_geo.m_longitude; }

    GeoPicker m_geo;
};
