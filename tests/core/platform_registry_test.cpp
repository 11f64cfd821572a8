/*
 * Clears the shared preferences service, then checks that reading it throws std::logic_error.
 */
#include "app/platform/platform.h"

#include <gtest/gtest.h>

TEST(PlatformRegistry, MissingServiceIsAProgrammingError)
{
    pelvora::platform::Platform::setPreferences(nullptr);
    EXPECT_THROW(pelvora::platform::Platform::preferences(), std::logic_error);
}
