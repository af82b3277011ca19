#pragma once
// What a listing card and the featured-ads carousel do when pressed: open
// the listing page (after registering an ad's click without waiting), sign
// in, go to the business home or create a business from the seller slide,
// and open the public site from the knowledge slide. The records' readers
// stay in models/listing_record.h; these are the actions.
// QML: the singleton "ListingActions".

#include "core/qml_singleton.h"
#include <QObject>
#include <QString>
#include <QVariantMap>

class ListingActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ListingActions* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<ListingActions>(); }
    using QObject::QObject;

    // A card's tap: registers the ad's click without waiting, then opens the
    // listing page when the record has an id.
    Q_INVOKABLE void openListing(const QVariantMap& record) const;
    // "Shop Now" of a featured ad: the click of its campaign, then its page.
    Q_INVOKABLE void openFeaturedAd(const QVariantMap& ad) const;
    // The seller slide's button: sign-in, the business home, or creation.
    Q_INVOKABLE void openSellerSlide(bool hasMembership) const;
    // "Learn More" of the knowledge slide: the public site.
    Q_INVOKABLE void openKnowledgeBase() const;
    Q_INVOKABLE bool isLoggedIn() const;
};
