#pragma once
// Category icons: a category's "material_icon_name" to the name of a
// Material Icons glyph (drawn by ligature with the bundled "Material Icons"
// font). Seventeen names are known, compared exactly; anything else is
// "category".

#include "core/qml_singleton.h"
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

class IconMapper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static IconMapper* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<IconMapper>(); }
    using QObject::QObject;
    static QString getIcon(const QVariant& iconName);
    // QML: IconMapper.icon(name)
    Q_INVOKABLE QString icon(const QVariant& iconName) const { return getIcon(iconName); }

    // The categories whose name, or the name of one of whose subcategories,
    // contains the trimmed, lower-cased query; all of them for an empty
    // query. The order is kept.
    Q_INVOKABLE static QVariantList filterCategories(const QVariantList& categories, const QString& query);
};
