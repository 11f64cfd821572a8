#pragma once

#include "support/fake_platform.h"

#include <QString>

#include <optional>
#include <vector>

namespace pelvora::test {

// Preferences that refuse writes as a full disk does: every write, or those of keys with a prefix;
// a write of several keys is refused whole, as the store's transaction is.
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
    void setStrings(const std::vector<platform::StringWrite>& writes) override
    {
        for (const platform::StringWrite& write : writes)
            check(write.key);
        FakePreferences::setStrings(writes);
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

private:
    void check(const QString& key) const
    {
        if (refuseWrites || (refusePrefix && key.startsWith(*refusePrefix)))
            throw platform::PreferencesError("disk full");
    }
};

} // namespace pelvora::test
