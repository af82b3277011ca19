#pragma once
// What the business's tabs read of the business home ("/business-home",
// whose controller is in controllers/business/workspace/) without depending
// on it: the member's role, staff id and referral code, the business's
// subdomain and currency. The home's controller owns these values and fills
// them from the session and the dashboard figures.
//
// They are found through the registered home and go with it: a sign-out or
// a business switch leaves the route it was registered with, so the next
// user or business reads the values of a new home (empty until its own
// session and figures name them), never the last one's.
//
// The workspace side installs how its controller is found when the library
// loads; without that nothing is found and the readers see no home.

#include <QObject>
#include <QString>
#include <functional>

class BusinessHomeValues : public QObject {
    Q_OBJECT
public:
    explicit BusinessHomeValues(QObject* parent = nullptr);

    // The member's role in the business, as the session names it.
    QString userRole() const { return m_userRole; }
    // The member's staff id in the business (it comes with the dashboard
    // figures); empty until the figures name it.
    QString staffId() const { return m_staffId; }
    // The sales rep's own referral code, from the dashboard figures.
    QString affiliateCode() const { return m_affiliateCode; }
    QString businessSubdomain() const { return m_businessSubdomain; }
    // Empty until the dashboard figures name it (see BusinessCurrency).
    QString businessCurrency() const { return m_businessCurrency; }

    // Written by the home's controller, which owns these values.
    void setUserRole(const QString& role);
    void setStaffId(const QString& id);
    void setAffiliateCode(const QString& code);
    void setBusinessSubdomain(const QString& subdomain);
    void setBusinessCurrency(const QString& code);

    // The values of the registered home, or nullptr.
    static BusinessHomeValues* registered();
    // Installed once by the workspace side; an empty function removes it.
    static void install(std::function<BusinessHomeValues*()> find);

signals:
    void userRoleChanged();
    void staffIdChanged();
    void affiliateCodeChanged();
    void businessSubdomainChanged();
    void businessCurrencyChanged();

private:
    QString m_userRole;
    QString m_staffId;
    QString m_affiliateCode;
    QString m_businessSubdomain;
    QString m_businessCurrency;
};
