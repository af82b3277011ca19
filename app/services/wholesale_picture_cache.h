#pragma once
// The listing pictures of the wholesale price list, kept on disk at the size
// the document draws them at, so that the next price list takes them from
// there instead of fetching and decoding each picture again.
//
// An entry belongs to one picture address and one version of its listing
// (its updated time): a listing whose picture is replaced is written again
// with a new time, and then misses. The entry's file name is a hash of both,
// never a path made from the address. Entries are written whole (QSaveFile)
// and read on worker threads; one that cannot be read or decoded counts as
// a miss and is written anew. The folder is kept under kMaxBytes by removing
// the entries used least recently.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

class WholesalePictureCache {
public:
    WholesalePictureCache() = delete;

    // Pixels per side of a stored picture: what the price list embeds.
    static constexpr int kSide = 128;
    static constexpr qint64 kMaxBytes = 200LL * 1024 * 1024;

    // "<cache location>/wholesale-pictures".
    static QString directory();
    // The entry's file in directory(): a hash of the address and version.
    static QString entryPath(const QString& address, const QString& version);

    // The picture covering a square, cropped to its middle, scaled down to
    // kSide and drawn on white; a null image when `encoded` is not a picture. Any thread.
    static QImage cover(const QByteArray& encoded);
    // `image` without transparency: its clear parts drawn on white, the
    // page's colour (a plain conversion leaves them the black beneath).
    // Any thread.
    static QImage onWhite(const QImage& image);
    // `picture` as the bytes an entry holds (JPEG). Any thread.
    static QByteArray encode(const QImage& picture);

    // The entry's bytes when it holds a readable picture of at most kSide
    // pixels a side; nothing otherwise. Blocking: worker threads only.
    static std::optional<QByteArray> read(const QString& address, const QString& version);
    // `picture` (the fetched bytes) made into an entry and stored; the
    // entry's bytes, or nothing when `picture` is not a picture. The bytes
    // are returned even when they cannot be stored. Blocking: worker
    // threads only.
    static std::optional<QByteArray> store(const QString& address, const QString& version, const QByteArray& picture);
    // Removes the least recently used entries while the folder holds more
    // than kMaxBytes (down to nine tenths of it). Blocking: worker threads
    // only.
    static void trim(qint64 maxBytes = kMaxBytes);
};
