#pragma once
// The sales rep's referral catalogue (the inventory tab of a SALES_REP): the
// business's listings that pay a commission, each with its referral link,
// ad captions, earnings and QR code, and the store referral link. It only
// reads: the listings and the search come from the InventoryController, the
// referral code and the subdomain from the business home's values
// (BusinessHomeValues), the currency from BusinessCurrency; it writes
// nothing but the clipboard.
//
// There is no built-in referral code: until the rep's own code is known
// (`codeKnown`), no link exists and every action that would hand one out
// does nothing.

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "controllers/business/common/business_home_values.h"
#include "storage/database/tables.h"
#include "storage/task_guard.h"

class InventoryController;

class SalesRepCatalogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* inventory READ inventory WRITE setInventory NOTIFY inventoryChanged)
    Q_PROPERTY(QString referralCode READ referralCode NOTIFY linksChanged)
    Q_PROPERTY(bool codeKnown READ codeKnown NOTIFY linksChanged)
    Q_PROPERTY(QString storeLink READ storeLink NOTIFY linksChanged)
    // The offered listings as maps (see listingView), in the inventory's
    // order.
    Q_PROPERTY(QVariantList listings READ listings NOTIFY listingsChanged)
public:
    explicit SalesRepCatalogController(QObject* parent = nullptr);

    // ---- the values, computed from their inputs (pure)

    // The commission per unit in major units: (selling - affiliate) / 100
    // when the affiliate price is present, above 0 and below the selling
    // price; otherwise 0.
    static double commission(double sellingMinor, std::optional<double> affiliateMinor);
    // "<subdomain>.<site>" or the site alone.
    static QString linkHost(const QString& subdomain, const QString& siteDomain);
    // Empty when the code is not known.
    static QString productLink(const QString& host, const QString& listingId, const QString& code);
    static QString storeLink(const QString& host, const QString& code);
    // The media_urls text as a list of texts; anything else is no media.
    static QStringList mediaList(const QString& mediaUrls);
    static QString cardCaption(const QString& name, const QString& price, const QString& link);
    static QString sheetCaption(const QString& name, const QString& price, const std::optional<QString>& description,
                                const QString& link);
    // As a URI component: letters, digits and - _ . ! ~ * ' ( ) stay, every
    // other UTF-8 byte becomes %XX.
    static QString encodeUriComponent(const QString& text);
    static QString whatsAppLink(const QString& host, const QString& caption);
    // "Brand: <brand> | Model: <model or N/A>", or empty when the brand is
    // absent or empty.
    static QString brandLine(const std::optional<QString>& brand, const std::optional<QString>& model);
    // The settings of the links: the site's domain and the WhatsApp host.
    static QString siteDomain();
    static QString whatsAppHost();

    // ---- state

    QObject* inventory() const;
    void setInventory(QObject* inventory);
    QString referralCode() const;
    bool codeKnown() const { return !referralCode().isEmpty(); }
    QString storeLink() const;
    QVariantList listings() const { return m_views; }

    // Everything a card, the sheet and the QR dialog show of one listing:
    // id, name, priceText, commissionText, earnings ([{label, amount}]),
    // thumbnail (the first entry when it is a web address, else ""),
    // gallery ([{source, remote}]; local files only inside the media
    // folder), firstMediaRemote, brandLine, productLink, cardCaption,
    // sheetCaption.
    QVariantMap listingView(const LocalListing& listing) const;
    Q_INVOKABLE QVariantMap listing(const QString& id) const;

    // ---- actions (each shows its snackbar)

    Q_INVOKABLE void setSearchQuery(const QString& text);
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void copyStoreLink();
    Q_INVOKABLE void copyLink(const QString& id);
    Q_INVOKABLE void copyCardCaption(const QString& id);
    Q_INVOKABLE void copySheetCaption(const QString& id);
    Q_INVOKABLE void copySheetLink(const QString& id);
    Q_INVOKABLE void copyQrLink(const QString& id);
    Q_INVOKABLE void downloadMedia(const QString& id);
    Q_INVOKABLE void shareWhatsApp(const QString& id);
    // The QR code of the product link, as shown in the dialog, on the
    // clipboard as a picture.
    Q_INVOKABLE void copyQrImage(const QString& id);
    // The picture copyQrImage puts on the clipboard.
    QImage qrImage(const QString& id) const;

signals:
    void inventoryChanged();
    void linksChanged();
    void listingsChanged();

private:
    void rebuild();
    std::optional<LocalListing> find(const QString& id) const;
    QString formatted(double major) const;

    QPointer<InventoryController> m_inventory;
    // The registered home's values when this catalogue was made (its tab
    // lives inside the home's route).
    QPointer<BusinessHomeValues> m_home;
    QVariantList m_views;
    QList<QMetaObject::Connection> m_inventoryConnections;
    TaskScope m_tasks;
};
