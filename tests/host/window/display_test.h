#pragma once

// A test on a private X server of its own, with a client watching its windows.
#include "x11_session.h"

#include <gtest/gtest.h>

#include <memory>

namespace pelvora::test {

class PrivateDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (server_.display().isEmpty())
            GTEST_FAIL() << "Xvfb did not start";
        client_ = std::make_unique<XClient>(server_.display());
        ASSERT_TRUE(client_->ok());
    }

    XvfbServer server_;
    std::unique_ptr<XClient> client_;
};

} // namespace pelvora::test
