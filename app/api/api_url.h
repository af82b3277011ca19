#pragma once
// The one URL builder of the endpoint classes. A URL is the API base, "/"
// and a path written relative to it ("auth/login"). Identifiers go into the
// path through "{}" placeholders and are percent-encoded, so no id can
// change which path a request reaches; for every valid id the encoded form
// is the id itself. An id that is empty, "." or ".." would still name
// another path and raises ApiError(TypeError).
//
//   ApiUrl::of(u"orders/{}/cancel"_s, {orderId})
//   ApiUrl::of(u"sales"_s).query(u"start_date"_s, from, QueryStyle::Component)
//   ApiUrl::of(u"marketplace/feed"_s).formQuery({{u"page"_s, u"1"_s}})
//
// Query values are written in one of the backend's four styles:
//   Fixed     - text written in the path template itself ("business-orders?page=1&limit=20")
//   Raw       - "?"/"&" key=value as the backend's other clients send them
//               (page numbers, status words); encoded like Component so a
//               value can never add parameters, identical for such values
//   Component - the value percent-encoded as a URI component: letters,
//               digits and - _ . ! ~ * ' ( ) stay, a space is %20
//   Form      - formQuery(): key=value pairs in insertion order, both
//               form-encoded (letters, digits, - . _ ~ stay, space is "+")

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

enum class QueryStyle { Raw, Component };

class ApiUrl {
public:
    // `pathTemplate` relative to AppConfig::apiUrl(); each "{}" takes the
    // next id, encoded as one path segment.
    static ApiUrl of(const QString& pathTemplate, const QStringList& ids = {});
    // The same below another base (KycApi.baseUrl, a full endpoint getter).
    static ApiUrl below(const QString& base, const QString& pathTemplate, const QStringList& ids = {});

    ApiUrl& query(const QString& key, const QString& value, QueryStyle style);
    ApiUrl& formQuery(const QList<QPair<QString, QString>>& parameters);

    QString toString() const { return m_url; }
    operator QString() const { return m_url; }

    // A number as query text: integers plainly ("20"), doubles as the
    // shortest text that reads back the same, with a fraction ("50.0").
    static QString numberText(double value);
    static QString numberText(qint64 value) { return QString::number(value); }

    static QString encodeSegment(const QString& id);
    static QString encodeComponent(const QString& value);
    static QString encodeForm(const QString& value);

private:
    QString m_url;
};
