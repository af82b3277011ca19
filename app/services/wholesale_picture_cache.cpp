#include "services/wholesale_picture_cache.h"

#include "core/private_files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// Bumped when the stored form changes: older entries then miss and age out
// (v1 kept a transparent picture's clear parts black).
constexpr char kFormat[] = "jpeg-128-v2";
// An entry: this mark, the SHA-256 of the picture, the picture (JPEG). A
// JPEG cut short still decodes (grey below the cut), so the sum tells a
// whole entry from a damaged one.
constexpr QByteArrayView kMark("VWP1");
constexpr int kSumBytes = 32;
constexpr int kQuality = 90;
// A hit refreshes the entry's time (what trimming goes by) at most this often.
constexpr qint64 kTouchAfterSecs = 3600;
} // namespace

QString WholesalePictureCache::directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/wholesale-pictures"_s;
}

QString WholesalePictureCache::entryPath(const QString& address, const QString& version)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(kFormat));
    hash.addData(QByteArrayView("\n"));
    hash.addData(address.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(version.toUtf8());
    return directory() + u'/' + QString::fromLatin1(hash.result().toHex()) + u".pic"_s;
}

QImage WholesalePictureCache::cover(const QByteArray& encoded)
{
    if (encoded.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        // The reader crops and scales while decoding where the format
        // allows (a large JPEG is decoded at a fraction of its size).
        const int side = std::min(size.width(), size.height());
        reader.setClipRect(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side));
        if (side > kSide)
            reader.setScaledSize(QSize(kSide, kSide));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (!size.isValid()) {
        // A reader that could not tell the size first: crop and scale here.
        const int side = std::min(image.width(), image.height());
        image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
        if (side > kSide)
            image = image.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return onWhite(image);
}

QImage WholesalePictureCache::onWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QByteArray WholesalePictureCache::encode(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kQuality);
    if (!writer.write(picture))
        return {};
    return bytes;
}

std::optional<QByteArray> WholesalePictureCache::read(const QString& address, const QString& version)
{
    QFile file(entryPath(address, version));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray entry = file.readAll();
    const qsizetype head = kMark.size() + kSumBytes;
    if (entry.size() <= head || !entry.startsWith(kMark))
        return std::nullopt;
    const QByteArray bytes = entry.mid(head);
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) != entry.mid(kMark.size(), kSumBytes))
        return std::nullopt;
    // And decoded once: a picture the reader refuses is a miss too.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QImage image = reader.read();
    if (image.isNull() || image.width() > kSide || image.height() > kSide)
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (file.fileTime(QFileDevice::FileModificationTime).secsTo(now) > kTouchAfterSecs)
        file.setFileTime(now, QFileDevice::FileModificationTime);
    return bytes;
}

std::optional<QByteArray> WholesalePictureCache::store(const QString& address, const QString& version,
                                                       const QByteArray& picture)
{
    const QImage image = cover(picture);
    if (image.isNull())
        return std::nullopt;
    const QByteArray bytes = encode(image);
    if (bytes.isEmpty())
        return std::nullopt;
    // The cache's folder and entries are the user's alone.
    if (PrivateFiles::makeFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        && PrivateFiles::makeFolder(directory())) {
        const QByteArray entry = kMark.toByteArray() + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) + bytes;
        PrivateFiles::write(entryPath(address, version), entry);
    }
    return bytes;
}

void WholesalePictureCache::trim(qint64 maxBytes)
{
    QDir dir(directory());
    if (!dir.exists())
        return;
    // Newest first.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Time);
    qint64 total = 0;
    for (const QFileInfo& e : entries)
        total += e.size();
    if (total <= maxBytes)
        return;
    const qint64 goal = maxBytes / 10 * 9;
    for (auto it = entries.crbegin(); it != entries.crend() && total > goal; ++it) {
        if (QFile::remove(it->filePath()))
            total -= it->size();
    }
}
