#pragma once
// The body of a request that changes something on the backend (POST, PUT,
// PATCH, DELETE): it can be read once and never rewound. Qt's HTTP layer
// sends a request again, on a new connection, when the server closes the
// connection before answering (a kept-alive connection it had closed, or a
// crash mid-request); it rewinds the body for that. This body refuses to be
// rewound, so the request fails with QNetworkReply::ContentReSendError
// instead of reaching the backend a second time.
//
// A body is a fixed text, or a text, a file streamed from disk and a text
// (a multipart form with one file part).

#include <QByteArray>
#include <QIODevice>
#include <memory>

class OneShotUpload : public QIODevice {
    Q_OBJECT
public:
    // `bytes` as the whole body.
    explicit OneShotUpload(QByteArray bytes, QObject* parent = nullptr);
    // `head`, then `file`'s `fileSize` bytes from its current position, then
    // `tail`. The device takes `file`, which must be open for reading.
    OneShotUpload(QByteArray head, std::unique_ptr<QIODevice> file, qint64 fileSize, QByteArray tail,
                  QObject* parent = nullptr);
    ~OneShotUpload() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    // Never: the body goes out once.
    bool reset() override;
    // Only to where the device already is (Qt asks for the position it
    // starts from); never back.
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_head;
    std::unique_ptr<QIODevice> m_file;
    qint64 m_fileSize = 0;
    QByteArray m_tail;
    qint64 m_size = 0;
    qint64 m_position = 0;
};
