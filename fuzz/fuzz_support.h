#pragma once
// Shared by the fuzz targets and the corpus maker.
#include "app/platform/platform.h"
#include "app/platform/secure_storage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

inline std::string_view fuzzText(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The key every fuzzed store reads, so that seeds sealed by the corpus maker open in the targets.
inline QByteArray fuzzKey() { return QByteArray(32, '\x5a'); }

// Secure storage that answers at once, so a store's read finishes without an event loop.
class ImmediateSecureStorage : public pelvora::platform::SecureStorage {
public:
    QHash<QString, QString> values;
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = values.constFind(key);
        co_return it == values.constEnd() ? std::optional<QString>() : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
};

// The application object and the immediate secure storage holding `fuzzKey()` under `entry`.
inline void fuzzSetUp(const QString& entry)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    auto storage = std::make_shared<ImmediateSecureStorage>();
    storage->values.insert(entry, QString::fromLatin1(fuzzKey().toBase64()));
    pelvora::platform::Platform::setSecureStorage(storage);
}
