#pragma once
// Where the two session tokens live: the operating system's credential store
// in the program, memory in unit tests.

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class TokenStore {
public:
    virtual ~TokenStore() = default;
    // nullopt when the entry does not exist. Throws on a store failure.
    virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
    virtual QCoro::Task<void> write(const QString& key, const QString& value) = 0;
    virtual QCoro::Task<void> remove(const QString& key) = 0;
};

class MemoryTokenStore : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& value) override;
    QCoro::Task<void> remove(const QString& key) override;
    QHash<QString, QString> entries;
};

// QtKeychain: the Secret Service on Linux, the Credential Manager on
// Windows. The Credential Manager refuses secrets over 2,560 bytes, so a
// longer value is kept in numbered parts and read back whole.
class KeychainTokenStore : public TokenStore {
public:
    explicit KeychainTokenStore(QString service = QStringLiteral("com.vendrova.desktop"));
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& value) override;
    QCoro::Task<void> remove(const QString& key) override;

    static constexpr int kMaxEntryBytes = 2048;

private:
    QCoro::Task<std::optional<QString>> readEntry(const QString& key);
    QCoro::Task<void> writeEntry(const QString& key, const QString& value);
    QCoro::Task<void> removeEntry(const QString& key);
    QString m_service;
};
