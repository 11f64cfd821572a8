#pragma once

#include "app/base/work_in_flight.h"

#include "support/wait.h"

namespace pelvora::test {

// Every job handed to a worker from now on waits until the test lets go (at the latest at the end of
// the scope), so that the test can act while a file is being made or a large answer decoded.
class HeldWorkers {
public:
    HeldWorkers() { testonly::holdWorkers(true); }
    ~HeldWorkers() { release(); }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;

    // Whether `jobs` jobs have come to the workers and wait there.
    bool holding(int jobs = 1) const { return waitUntil([jobs] { return testonly::heldJobs() >= jobs; }); }
    void release() { testonly::holdWorkers(false); }
    // Lets the jobs go and waits until what waited on them has been resumed and nothing else runs
    // on a worker or waits for the service.
    bool releaseAndSettle()
    {
        release();
        return waitUntil([] { return WorkInFlight::count() == 0; });
    }
};

} // namespace pelvora::test
