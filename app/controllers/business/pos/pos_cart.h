#pragma once
// The cart of the POS tab's sale: its lines (listing, quantity, unit price,
// whether the cashier set the price), the price list they are priced from,
// the affiliate code, the customer with the voucher that may discount the
// sale, the business's VAT, and the totals derived from all of it.
//
// Money is held in whole minor units. The POS controller owns one; the
// screen's messages and the rule that the lines stay as they are while a
// checkout runs are the controller's.

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "controllers/business/pos/pos_pricing.h"
#include "core/text_field_controller.h"
#include "storage/database/tables.h"

class PosCartModel;

class PosCart : public QObject {
    Q_OBJECT
public:
    explicit PosCart(QObject* parent = nullptr);

    // The first media entry as a picture address: an http(s) URL as it is,
    // a file inside the program's media folder as a file URL, else none.
    static QString pictureOf(const QString& mediaUrls);

    // ---- lines
    const QList<PosCartItem>& lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }
    QVariantMap lineMap(int row) const;
    QVariantList linesVariant() const;
    QAbstractListModel* model() const;
    // The row of the listing's line, or -1.
    int rowOf(const QString& listingId) const;
    // One more of the listing: its line's quantity goes up, or a line is
    // added at the list price.
    void add(const LocalListing& listing);
    void increment(int row);
    // One less; the last one removes the line.
    void decrement(int row);
    void removeAt(int row);
    // A price set by hand (minor units, 0 or more).
    void setPrice(int row, qint64 price);
    void clear();

    // ---- price list and affiliate code
    PricingMode pricingMode() const { return m_pricingMode; }
    // The unit price of the listing under the current price list.
    qint64 listPrice(const LocalListing& listing) const;
    // Every line back to the list price of the new price list.
    void setPricingMode(PricingMode mode);
    void resetPrices();
    QString affiliateCode() const { return m_affiliateCode; }
    void setAffiliateCode(const QString& code);

    // ---- customer and voucher
    const std::optional<LocalBusinessCustomer>& customer() const { return m_customer; }
    void setCustomer(const LocalBusinessCustomer& customer);
    // The customer goes, and the voucher with them.
    void clearCustomer();
    QString appliedVoucherCode() const { return m_appliedVoucherCode; }
    TextFieldController* voucherController() const { return m_voucherController; }
    bool isApplyingVoucher() const { return m_isApplyingVoucher; }
    void setApplyingVoucher(bool on);
    void applyVoucher(const QString& code, qint64 balance);
    void dropVoucher();

    // ---- VAT and totals
    double vatPercentage() const { return m_vatPercentage; }
    void setVatPercentage(double percent);
    // All four at once, the voucher capped at `maxUsagePercent` of
    // subtotal + VAT.
    PosPricing::Totals totals(double maxUsagePercent) const;
    qint64 subtotal() const { return PosPricing::subtotal(m_lines); }
    qint64 vat() const { return PosPricing::vat(subtotal(), m_vatPercentage); }

signals:
    void cartChanged();
    void totalsChanged();
    void pricingModeChanged();
    void affiliateCodeChanged();
    void customerChanged();
    void voucherChanged();
    void isApplyingVoucherChanged();
    void vatPercentageChanged();

private:
    // Every change of the lines goes through these (the model follows).
    void appendLine(PosCartItem item);
    void lineChanged(int row);

    QList<PosCartItem> m_lines;
    PosCartModel* m_model;
    PricingMode m_pricingMode = PricingMode::selling;
    QString m_affiliateCode;
    std::optional<LocalBusinessCustomer> m_customer;
    QString m_appliedVoucherCode;
    qint64 m_voucherBalance = 0;   // of the applied voucher, minor units
    TextFieldController* m_voucherController;
    bool m_isApplyingVoucher = false;
    double m_vatPercentage = 0;
};
