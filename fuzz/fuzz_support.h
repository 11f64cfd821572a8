/*
 * Gives a fuzzing process the surroundings the application's stores expect: an application object,
 * secure storage and preferences held in hash maps, and one fixed key. fuzzSetUp() builds them on
 * its first call, puts the key under the entries the caller names and installs both storages in
 * Platform; it has to run before any code that reads them from there. The FuzzPlatform it returns
 * shares those maps, so a caller can plant values or read back the raw text a store has written.
 */
#pragma once
// Shared by the fuzz targets and the corpus maker.
#include "app/platform/platform.h"
#include "app/platform/preferences.h"
#include "app/platform/secure_storage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// The view borrows the input instead of copying it, so it must not outlive data; the bytes may
// include zeros and invalid UTF-8.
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

// Preferences in memory.
class MemoryPreferences : public pelvora::platform::Preferences {
public:
    QHash<QString, QVariant> values;
    std::optional<QString> getString(const QString& key) const override { return typed<QString>(key); }
    std::optional<bool> getBool(const QString& key) const override { return typed<bool>(key); }
    std::optional<qint64> getInt(const QString& key) const override { return typed<qint64>(key); }
    void setString(const QString& key, const QString& value) override { values.insert(key, value); }
    void setBool(const QString& key, bool value) override { values.insert(key, value); }
    void setInt(const QString& key, qint64 value) override { values.insert(key, value); }
    void remove(const QString& key) override { values.remove(key); }
    bool contains(const QString& key) const override { return values.contains(key); }

private:
    template <typename T>
    std::optional<T> typed(const QString& key) const
    {
        // The stored type must match exactly, with no QVariant conversion: after setInt(key, 5),
        // getInt() gives 5 while getString() gives nothing, although contains() is true.
        const auto it = values.constFind(key);
        if (it == values.constEnd() || it->metaType() != QMetaType::fromType<T>())
            return std::nullopt;
        return it->value<T>();
    }
};

struct FuzzPlatform {
    std::shared_ptr<ImmediateSecureStorage> secure = std::make_shared<ImmediateSecureStorage>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
};

// The application object, and the in-memory platform with `fuzzKey()` under each key entry.
inline FuzzPlatform& fuzzSetUp(const QStringList& keyEntries)
{
    // Static because QCoreApplication keeps references to argc and argv for its whole life; later
    // calls reuse them along with the application and the platform.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static FuzzPlatform platform;
    // Inserting replaces, so a repeated call puts the key back under these entries and leaves
    // other stored values as they are.
    for (const QString& entry : keyEntries)
        platform.secure->values.insert(entry, QString::fromLatin1(fuzzKey().toBase64()));
    pelvora::platform::Platform::setSecureStorage(platform.secure);
    pelvora::platform::Platform::setPreferences(platform.preferences);
    return platform;
}
