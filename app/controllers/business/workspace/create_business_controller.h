#pragma once
// The create-business page: the store identity (name, subdomain, default
// currency) and the first store location (outlet name, street address,
// country, state and city, phone, map pin), the GPS capture behind
// "Get GPS Pin", and the creation itself. Nothing is stored locally.
//
// After the backend has created the business, the new business is looked
// up in the account's memberships and switched to through BusinessController
// (the switch stores the token scoped to it, starts a forced pull and
// replaces every route with "/business-home"); when it is not among the
// memberships, an error is shown and the page stays.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "api/business_api.h"
#include "storage/task_guard.h"
#include "core/text_field_controller.h"
#include "controllers/common/geo_picker.h"
#include "core/lifecycle.h"
#include "models/entry_list_model.h"

class BusinessController;

class CreateBusinessController : public Controller, public GeoPickerForm {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(TextFieldController* nameController READ nameController CONSTANT)
    Q_PROPERTY(TextFieldController* subdomainController READ subdomainController CONSTANT)
    Q_PROPERTY(TextFieldController* locationNameController READ locationNameController CONSTANT)
    Q_PROPERTY(TextFieldController* addressController READ addressController CONSTANT)
    Q_PROPERTY(TextFieldController* phoneController READ phoneController CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(EntryListModel* currencyItems READ currencyItems CONSTANT)
    Q_PROPERTY(QString selectedCurrency READ selectedCurrency NOTIFY selectedCurrencyChanged)
    Q_PROPERTY(EntryListModel* countryItems READ countryItems CONSTANT)
    Q_PROPERTY(EntryListModel* stateItems READ stateItems CONSTANT)
    Q_PROPERTY(EntryListModel* cityItems READ cityItems CONSTANT)
    Q_PROPERTY(QString countryName READ countryName NOTIFY geographyChanged)
    Q_PROPERTY(QString stateName READ stateName NOTIFY geographyChanged)
    Q_PROPERTY(QString cityName READ cityName NOTIFY geographyChanged)
    Q_PROPERTY(QVariant latitude READ latitude NOTIFY coordinatesChanged)
    Q_PROPERTY(QVariant longitude READ longitude NOTIFY coordinatesChanged)
    Q_PROPERTY(QString storefrontDomain READ storefrontDomain CONSTANT)
    // The phone field's example, in the chosen country's dialling code.
    Q_PROPERTY(QString phoneHint READ phoneHint NOTIFY geographyChanged)
public:
    struct Currency {
        QString code, symbol, name;
    };

    explicit CreateBusinessController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    TextFieldController* nameController() const { return m_name; }
    TextFieldController* subdomainController() const { return m_subdomain; }
    TextFieldController* locationNameController() const { return m_locationName; }
    TextFieldController* addressController() const { return m_address; }
    TextFieldController* phoneController() const { return m_phone; }
    bool isLoading() const { return m_loading; }
    QString errorMessage() const { return m_errorMessage; }
    bool isCapturing() const { return m_capturing; }
    const QList<Currency>& currencies() const { return m_currencies; }
    EntryListModel* currencyItems() const { return m_currencyItems; }
    QString selectedCurrency() const { return m_selectedCurrency; }
    // "e.g. +234 800 000 0000" with the dialling code of the chosen
    // country (found by its "iso2"); Nigeria's when it has none.
    QString phoneHint() const;
    static QString phoneHintFor(const QString& iso2);
    // The storefront domain shown after the subdomain ("." + the site's host).
    static QString storefrontDomain();

    QCoro::Task<void> _loadCurrencies();
    QCoro::Task<void> _loadCountries();
    QCoro::Task<void> _loadStates(QString countryId);
    QCoro::Task<void> _loadCities(QString stateId);
    QCoro::Task<void> _captureCurrentLocation();
    QCoro::Task<void> _onCreate();
    // Creates the business and opens its workspace. True when the business
    // home was opened.
    QCoro::Task<bool> createBusiness(BusinessApi::TenantDetails details);
    // The created business among `memberships`: by `businessId` when the
    // creation answer named it; else by `businessName`, leaving out the
    // businesses of `knownBefore` (the account's memberships before the
    // creation) and, among several, the one that began last. Empty when
    // it cannot be told.
    static QString newBusinessId(const QVariantList& memberships, const QString& businessId,
                                 const QString& businessName, const QSet<QString>& knownBefore);

    // The page's actions.
    Q_INVOKABLE void chooseCurrency(const QString& code);
    // The pickers report the chosen entry's name. Another country than the
    // one chosen takes the currency it names and drops the map pin (a pin
    // placed in the country left behind would be sent with the new one).
    Q_INVOKABLE void chooseCountry(const QString& name);
    Q_INVOKABLE void chooseState(const QString& name);
    Q_INVOKABLE void chooseCity(const QString& name);
    Q_INVOKABLE void setPin(double latitude, double longitude) { m_geo.setPin(latitude, longitude); }
    Q_INVOKABLE void captureCurrentLocation();
    Q_INVOKABLE void launch();

    static constexpr const char* kEmailDialog = "qrc:/activities/business/settings/EmailVerificationDialog.qml";

signals:
    void isLoadingChanged();
    void errorMessageChanged();
    void isCapturingChanged();
    void currenciesChanged();
    void selectedCurrencyChanged();
    void geographyChanged();
    void coordinatesChanged();

private:
    // The currency picker's entries from m_currencies.
    void fillCurrencyItems();
    void setErrorMessage(const QString& value);
    void setSelectedCurrency(const QString& code);
    // The registered BusinessController (memberships and switching), or a
    // new one registered now.
    static BusinessController* businessController();

    TextFieldController* m_name;
    TextFieldController* m_subdomain;
    TextFieldController* m_locationName;
    TextFieldController* m_address;
    TextFieldController* m_phone;
    // The page's tasks; onClose ends them.
    TaskScope m_tasks;
    BusyFlag m_loading{this, &CreateBusinessController::isLoadingChanged};
    BusyFlag m_capturing{this, &CreateBusinessController::isCapturingChanged};
    QString m_errorMessage;
    QList<Currency> m_currencies;
    // The currencies as picker items, built once per answer.
    EntryListModel* m_currencyItems = new EntryListModel(this);
    QString m_selectedCurrency;
};
