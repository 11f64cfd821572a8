#pragma once

#include "support/fake_platform.h"

#include "app/platform/platform.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pelvora::test {

// Preferences whose reads of keys under `prefix` fail while `failing` holds, as a busy or broken
// preferences file fails them.
class FailingPrefixReads : public FakePreferences {
public:
    explicit FailingPrefixReads(QString prefix) : prefix(std::move(prefix)) {}
    std::optional<QString> getString(const QString& key) const override
    {
        check(key);
        return FakePreferences::getString(key);
    }
    platform::VersionedString getStringIfChanged(const QString& key, std::optional<qint64> knownVersion) const override
    {
        check(key);
        return FakePreferences::getStringIfChanged(key, knownVersion);
    }
    bool failing = true;

private:
    void check(const QString& key) const
    {
        if (failing && key.startsWith(prefix))
            throw platform::PreferencesError("preferences read failed: database is locked");
    }
    QString prefix;
};

// The two ways a store's local data cannot be read now: its key's keyring does not answer, or the
// preferences file fails the read of the store's values. `begin` starts one, `end` ends it.
struct StoredDataOutage {
    const char* name;
    std::function<void()> begin;
    std::function<void()> end;
};

inline QList<StoredDataOutage> storedDataOutages(const FakePlatform& fakes, const QString& keyEntry, const QString& valuePrefix)
{
    auto reads = std::make_shared<FailingPrefixReads>(valuePrefix);
    return {
        {"the keyring does not answer",
         [fakes, keyEntry] { fakes.secureStorage->failReads(FakeSecureStorage::noAnswerError, keyEntry); },
         [fakes] { fakes.secureStorage->recover(); }},
        {"the preferences read fails",
         [fakes, reads] {
             reads->values = fakes.preferences->values;
             reads->failing = true;
             platform::Platform::setPreferences(reads);
         },
         [reads] { reads->failing = false; }},
    };
}

} // namespace pelvora::test
