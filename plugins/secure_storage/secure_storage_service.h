#pragma once

#include "app/platform/secure_storage.h"

#include <chrono>
#include <memory>

namespace pelvora::plugins {

// Secure storage in the OS keyring through qtkeychain (Secret Service on Linux, Credential Manager
// on Windows). Every entry sits under one service name. There is never a plain-file fallback: where
// no keyring answers, every operation fails with SecureStorageError.
class SecureStorageService : public platform::SecureStorage {
public:
    explicit SecureStorageService(QString serviceName = QStringLiteral("pelvora"),
                                  std::chrono::milliseconds answerTimeout = std::chrono::seconds(60));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    void close() override;

    // What the running operations share with the service: whether it is closed, and the waits
    // still open. Shared, so an operation outlives a service that goes before it ends.
    struct Waits;

private:
    QString service;
    std::chrono::milliseconds timeout;
    std::shared_ptr<Waits> waits;
};

} // namespace pelvora::plugins
