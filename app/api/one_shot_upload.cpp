/*
 * Serves a request body once and in order: the head bytes, then the file's bytes, then the tail
 * bytes, with m_position as the one cursor across all three parts. The single-array constructor is
 * the three-part one with no file and an empty tail. size() is fixed at construction, reset()
 * always fails and seek() succeeds only at the current position, so the device only ever moves
 * forward.
 */
#include "api/one_shot_upload.h"

#include <cstring>

OneShotUpload::OneShotUpload(QByteArray bytes, QObject* parent)
    : OneShotUpload(std::move(bytes), nullptr, 0, QByteArray(), parent)
{
}

OneShotUpload::OneShotUpload(QByteArray head, std::unique_ptr<QIODevice> file, qint64 fileSize, QByteArray tail,
                             QObject* parent)
    : QIODevice(parent), m_head(std::move(head)), m_file(std::move(file)), m_fileSize(m_file ? fileSize : 0),
      m_tail(std::move(tail))
{
    // m_fileSize is already 0 when no file was given, so the size then counts only the head and
    // the tail.
    m_size = m_head.size() + m_fileSize + m_tail.size();
    // The device is opened at once, read-only and unbuffered, so every read goes through readData
    // from m_position.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

OneShotUpload::~OneShotUpload() = default;

bool OneShotUpload::reset()
{
    return false;
}

bool OneShotUpload::seek(qint64 position)
{
    // Seeking to the current place succeeds (on a fresh body that is 0); any other position,
    // backward or forward, is refused.
    if (position != m_position)
        return false;
    return QIODevice::seek(position);
}

qint64 OneShotUpload::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    // copy takes from an in-memory part whatever lies between the cursor and the part's end, up to
    // the space left, and does nothing when the cursor is outside the part. Example: a 10-byte
    // head, m_position 4 and maxSize 100 copy 6 bytes and move the cursor to 10.
    const auto copy = [&](const QByteArray& part, qint64 partStart) {
        const qint64 offset = m_position - partStart;
        if (offset < 0 || offset >= part.size() || done >= maxSize)
            return;
        const qint64 n = std::min<qint64>(part.size() - offset, maxSize - done);
        std::memcpy(data + done, part.constData() + offset, size_t(n));
        done += n;
        m_position += n;
    };
    copy(m_head, 0);
    const qint64 fileStart = m_head.size();
    // Entered only once the head is used up and the cursor is inside the file's range; the file
    // reads from its own position, which advances in step with m_position.
    if (m_file && done < maxSize && m_position >= fileStart && m_position < fileStart + m_fileSize) {
        const qint64 wanted = std::min<qint64>(fileStart + m_fileSize - m_position, maxSize - done);
        const qint64 n = m_file->read(data + done, wanted);
        // A file that shrank or cannot be read would leave the body shorter
        // than announced: the request fails instead.
        if (n <= 0)
            return done > 0 ? done : -1;
        done += n;
        m_position += n;
    }
    // One call can span all three parts: with a head of 10, a file of 5, a tail of 3 and maxSize
    // 100, a read from 0 returns all 18 bytes.
    copy(m_tail, fileStart + m_fileSize);
    return done;
}

qint64 OneShotUpload::writeData(const char*, qint64)
{
    // Writing always fails, because the device is open read-only.
    return -1;
}
