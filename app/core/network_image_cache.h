#pragma once
// Pictures from the network for the QML engine: one disk cache (the
// cache folder's "images", 200 MB) behind every network access manager the
// engine makes, so a picture seen once comes from the disk afterwards.

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QQmlEngine;

class NetworkImageCacheFactory : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 kMaxBytes = 200ll * 1024 * 1024;
    explicit NetworkImageCacheFactory(QString directory) : m_directory(std::move(directory)) {}
    QNetworkAccessManager* create(QObject* parent) override;
    QString directory() const { return m_directory; }

    // Installs the factory on `engine` unless it has one; the folder is
    // <cache location>/images.
    static void installOn(QQmlEngine* engine);

private:
    QString m_directory;
};
