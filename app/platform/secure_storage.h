#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace pelvora::platform {

// A secure-storage failure (the keyring did not answer, refused access, or could not decrypt).
// "No entry" is never an error: reads give std::nullopt for it.
class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The OS keyring. Secrets go here and nowhere else.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Deleting a missing entry succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
    // The program is closing: every operation still waiting for the keyring ends now with
    // SecureStorageError and every later one fails at once, so that no caller is left suspended
    // when the program ends. A store that never waits has nothing to end.
    virtual void close() {}
};

} // namespace pelvora::platform
