#pragma once

// A test on a private X server of its own, with a client watching its windows.
#include "x11_session.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelvora::test {

// Waits until `condition` holds, looking every few milliseconds, for at most `capMs`; false when it
// never held. The program runs in a process of its own, so there is no event loop to run here.
inline bool waitFor(const std::function<bool()>& condition, int capMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > capMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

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
