#pragma once
// The state of one store-location form dialog (add or edit): the country,
// state and city pickers with their look-ups, the map pin's coordinates,
// "Use Current GPS", the main-branch flag and the save, which goes through
// the settings page's staff and locations controller (backend first, queued
// when the backend cannot be reached). Each dialog makes its own (QML type
// `LocationFormController`), calls start() once and close() when it goes;
// answers that arrive after close() are dropped.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "controllers/common/geo_picker.h"
#include "storage/task_guard.h"

class StaffLocationsController;

class LocationFormController : public QObject, public GeoPickerForm {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY started)
    Q_PROPERTY(EntryListModel* countryItems READ countryItems CONSTANT)
    Q_PROPERTY(EntryListModel* stateItems READ stateItems CONSTANT)
    Q_PROPERTY(EntryListModel* cityItems READ cityItems CONSTANT)
    Q_PROPERTY(QString countryName READ countryName NOTIFY geographyChanged)
    Q_PROPERTY(QString stateName READ stateName NOTIFY geographyChanged)
    Q_PROPERTY(QString cityName READ cityName NOTIFY geographyChanged)
    Q_PROPERTY(QString stateHint READ stateHint NOTIFY geographyChanged)
    Q_PROPERTY(QString cityHint READ cityHint NOTIFY geographyChanged)
    Q_PROPERTY(QVariant latitude READ latitude NOTIFY coordinatesChanged)
    Q_PROPERTY(QVariant longitude READ longitude NOTIFY coordinatesChanged)
    Q_PROPERTY(QString coordinatesText READ coordinatesText NOTIFY coordinatesChanged)
    Q_PROPERTY(bool coordinatesSet READ coordinatesSet NOTIFY coordinatesChanged)
    Q_PROPERTY(bool isPrimary READ isPrimary WRITE setPrimary NOTIFY isPrimaryChanged)
    Q_PROPERTY(bool isLocating READ isLocating NOTIFY isLocatingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
public:
    explicit LocationFormController(QObject* parent = nullptr);

    // How long "Use Current GPS" waits for a position.
    static constexpr int kPositionLimitMs = 10000;

    // `settings`: the settings page's StaffLocationsController; `location`:
    // the row's map when editing (id, name, address, phone), else null;
    // `details`: the backend's record of it, or null. Starts the geography look-ups.
    Q_INVOKABLE void start(QObject* settings, const QVariant& location, const QVariant& details);
    // The dialog is going: nothing more is applied or shown.
    Q_INVOKABLE void close();

    // The pickers report the chosen entry's name.
    Q_INVOKABLE void chooseCountry(const QString& name);
    Q_INVOKABLE void chooseState(const QString& name);
    Q_INVOKABLE void chooseCity(const QString& name);
    Q_INVOKABLE void setPin(double latitude, double longitude) { m_geo.setPin(latitude, longitude); }
    Q_INVOKABLE void captureCurrentLocation();
    // Saves through the staff and locations controller; on success shows the message
    // and emits saved().
    Q_INVOKABLE void save(const QString& name, const QString& address, const QString& phone);

    bool editing() const { return !m_locationId.isEmpty(); }
    QString locationId() const { return m_locationId; }
    QString stateHint() const;
    QString cityHint() const;
    QString coordinatesText() const;
    bool coordinatesSet() const { return pinLatitude() && pinLongitude(); }
    bool isPrimary() const { return m_isPrimary; }
    void setPrimary(bool value);
    bool isLocating() const { return m_locating; }
    bool isSaving() const { return m_saving; }

    QCoro::Task<void> loadGeography();
    QCoro::Task<void> captureTask();
    // True when saved (online or queued).
    QCoro::Task<bool> saveTask(QString name, QString address, QString phone);

signals:
    void started();
    void geographyChanged();
    void coordinatesChanged();
    void isPrimaryChanged();
    void isLocatingChanged();
    void isSavingChanged();
    void saved();

private:
    // The dialog's tasks; close() ends them.
    TaskScope m_tasks;
    BusyFlag m_locating{this, &LocationFormController::isLocatingChanged};
    BusyFlag m_saving{this, &LocationFormController::isSavingChanged};

    QPointer<StaffLocationsController> m_settings;
    QString m_locationId;
    bool m_isPrimary = false;
};
