#pragma once

#include "support/fake_platform.h"

#include <QString>

#include <optional>
#include <vector>

namespace pelvora::test {

// Preferences that refuse writes as a full disk does: every write, those of keys with a prefix, or
// every one after the first `writesBeforeFull` values (a disk that fills). A write of several keys
// is refused whole, as the store's transaction is, when one of them would be.
class RefusingPreferences : public FakePreferences {
public:
    void setString(const QString& key, const QString& value) override
    {
        check(key);
        FakePreferences::setString(key, value);
    }
    std::optional<qint64> setStringVersioned(const QString& key, const QString& value) override
    {
        check(key);
        return FakePreferences::setStringVersioned(key, value);
    }
    std::vector<std::optional<qint64>> setStrings(const std::vector<platform::StringWrite>& writes) override
    {
        int values = 0;
        for (const platform::StringWrite& write : writes) {
            checkKey(write.key);
            values += (write.text || write.utf8) ? 1 : 0;
        }
        if (writesBeforeFull && *writesBeforeFull < values)
            throw platform::PreferencesError("disk full");
        return FakePreferences::setStrings(writes);
    }
    void remove(const QString& key) override
    {
        if (refuseRemoves)
            throw platform::PreferencesError("disk full");
        FakePreferences::remove(key);
    }

    bool refuseWrites = false;
    bool refuseRemoves = false;
    std::optional<QString> refusePrefix;
    std::optional<int> writesBeforeFull;

private:
    void check(const QString& key)
    {
        checkKey(key);
        if (!writesBeforeFull)
            return;
        if (*writesBeforeFull <= 0)
            throw platform::PreferencesError("disk full");
        --*writesBeforeFull;
    }
    void checkKey(const QString& key) const
    {
        if (refuseWrites || (refusePrefix && key.startsWith(*refusePrefix)))
            throw platform::PreferencesError("disk full");
    }
};

} // namespace pelvora::test
