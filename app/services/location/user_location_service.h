#pragma once
// Where the shopper is and how the marketplace is narrowed around that
// place: a position with its label, the region filters, the radius and the
// sort key. The position is restored from the preferences store, else asked
// of the device (geolocator plugin), else estimated by the backend from the
// network address. Registered by the marketplace home controller; lives as
// long as that registration.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"

class UserLocationService : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    // Absent values are undefined in QML.
    Q_PROPERTY(QVariant latitude READ latitudeValue NOTIFY latitudeChanged)
    Q_PROPERTY(QVariant longitude READ longitudeValue NOTIFY longitudeChanged)
    Q_PROPERTY(QString locationLabel READ locationLabel NOTIFY locationLabelChanged)
    Q_PROPERTY(bool isDetecting READ isDetecting NOTIFY isDetectingChanged)
    Q_PROPERTY(QVariant country READ countryValue WRITE setCountryValue NOTIFY countryChanged)
    Q_PROPERTY(QVariant state READ stateValue WRITE setStateValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant city READ cityValue WRITE setCityValue NOTIFY cityChanged)
    Q_PROPERTY(QVariant radiusKm READ radiusValue WRITE setRadiusValue NOTIFY radiusKmChanged)
    Q_PROPERTY(QString sortBy READ sortBy WRITE setSortBy NOTIFY sortByChanged)
    Q_PROPERTY(bool hasActiveFilter READ hasActiveFilter NOTIFY hasActiveFilterChanged)
public:
    static constexpr std::chrono::milliseconds kGpsTimeLimit{8000};
    static inline const QString kDetecting = QStringLiteral("Detecting location...");

    // `gpsTimeLimit`: how long the device may take for a position.
    explicit UserLocationService(QObject* parent = nullptr, std::chrono::milliseconds gpsTimeLimit = kGpsTimeLimit);

    void onInit() override;

    std::optional<double> latitude() const { return m_latitude; }
    std::optional<double> longitude() const { return m_longitude; }
    QString locationLabel() const { return m_locationLabel; }
    bool isDetecting() const { return m_isDetecting; }
    std::optional<QString> country() const { return m_country; }
    std::optional<QString> state() const { return m_state; }
    std::optional<QString> city() const { return m_city; }
    std::optional<double> radiusKm() const { return m_radiusKm; }
    QString sortBy() const { return m_sortBy; }
    // A region or a radius is set; without one, the default sort
    // "distance_asc" counts as active too.
    bool hasActiveFilter() const;

    void setCountry(const std::optional<QString>& value);
    void setState(const std::optional<QString>& value);
    void setCity(const std::optional<QString>& value);
    void setRadiusKm(const std::optional<double>& value);
    void setSortBy(const QString& value);

    // GPS, else the network-address estimate; true when a position was set.
    QCoro::Task<bool> detectLocation(bool forceGpsRequest = false);
    QCoro::Task<bool> detectLocationByIp();
    QCoro::Task<void> saveLocation(const QString& label, double latitude, double longitude);

    // QML: the sheet's GPS action.
    Q_INVOKABLE void detectLocationForced();

    // The label of an estimated position from its city, state and country.
    static QString estimatedLabel(const QString& city, const QString& state, const QString& country);

signals:
    void latitudeChanged();
    void longitudeChanged();
    void locationLabelChanged();
    void isDetectingChanged();
    void countryChanged();
    void stateChanged();
    void cityChanged();
    void radiusKmChanged();
    void sortByChanged();
    void hasActiveFilterChanged();
    // The sheet's GPS action ended (QML).
    void forcedDetectionFinished(bool found);

private:
    QCoro::Task<void> loadSavedLocation();
    QCoro::Task<bool> detectByGps(bool force);
    void setPosition(double latitude, double longitude);
    void setLocationLabel(const QString& label);
    void setDetecting(bool value);
    void notifyFilter(bool before);

    QVariant latitudeValue() const { return m_latitude ? QVariant(*m_latitude) : QVariant(); }
    QVariant longitudeValue() const { return m_longitude ? QVariant(*m_longitude) : QVariant(); }
    QVariant countryValue() const { return m_country ? QVariant(*m_country) : QVariant(); }
    QVariant stateValue() const { return m_state ? QVariant(*m_state) : QVariant(); }
    QVariant cityValue() const { return m_city ? QVariant(*m_city) : QVariant(); }
    QVariant radiusValue() const { return m_radiusKm ? QVariant(*m_radiusKm) : QVariant(); }
    void setCountryValue(const QVariant& v);
    void setStateValue(const QVariant& v);
    void setCityValue(const QVariant& v);
    void setRadiusValue(const QVariant& v);

    std::chrono::milliseconds m_gpsTimeLimit;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    QString m_locationLabel = kDetecting;
    bool m_isDetecting = false;
    std::optional<QString> m_country;
    std::optional<QString> m_state;
    std::optional<QString> m_city;
    std::optional<double> m_radiusKm;
    QString m_sortBy = QStringLiteral("distance_asc");
    // The shopper's position is the same whoever is signed in.
    TaskScope m_tasks;
};
