/*
 * Checks that a device id is made once, kept in the preferences and handed back unchanged from
 * then on, whatever its form. Each test installs the fake platform first, because the id is read
 * from and written to its preferences.
 */
#include "app/auth/device_id.h"

#include "tests/support/async.h"
#include "tests/support/fake_platform.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

TEST(DeviceIdentity, CreatesOneVersion4IdAndKeepsIt)
{
    const auto fakes = test::installFakePlatform();
    const QString id = test::await(DeviceIdentity::getOrCreateDeviceId());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(fakes.preferences->getString("device_id"), id);
    EXPECT_EQ(test::await(DeviceIdentity::getOrCreateDeviceId()), id);

    // An empty stored string counts as no id, so it is replaced.
    fakes.preferences->setString("device_id", "");
    const QString fresh = test::await(DeviceIdentity::getOrCreateDeviceId());
    EXPECT_NE(fresh, id);
    EXPECT_FALSE(fresh.isEmpty());
}

TEST(DeviceIdentity, KeepsAnIdStoredBefore)
{
    const auto fakes = test::installFakePlatform();
    fakes.preferences->setString("device_id", "legacy-id");
    EXPECT_EQ(test::await(DeviceIdentity::getOrCreateDeviceId()), "legacy-id");
}

} // namespace
} // namespace pelvora
