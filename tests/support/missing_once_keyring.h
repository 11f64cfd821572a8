#pragma once

#include "support/fake_platform.h"

#include <QString>

#include <functional>
#include <optional>

namespace pelvora::test {

// A keyring that misses one read of `entry`, as a keyring that did not answer for a moment: the
// next one once `armed` and, when given, once `when` holds; every other read answers.
class MissingOnceKeyring : public FakeSecureStorage {
public:
    explicit MissingOnceKeyring(QString entry) : entry(std::move(entry)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (armed && key == entry && (!when || when())) {
            armed = false;
            ++missed;
            throw platform::SecureStorageError(noAnswerError.toStdString());
        }
        co_return co_await FakeSecureStorage::read(key);
    }

    bool armed = false;
    std::function<bool()> when;
    int missed = 0;

private:
    QString entry;
};

} // namespace pelvora::test
