#pragma once

namespace pelvora {

// How many requests to the service and jobs on a worker are under way, the resumption of what
// waits on a job included. What a screen loads goes through one or the other, so a test waits for
// this to come to nought before it looks at what was loaded.
class WorkInFlight {
public:
    static int count() noexcept;

    // Counts one piece of work for as long as it lives.
    class Scope {
    public:
        Scope() noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

// Seams that only tests reach: while held, a job handed to a worker waits before it starts (a file
// being made, a large answer being decoded), so that a test can act meanwhile; `heldJobs` says how
// many wait. Letting go runs them all.
namespace testonly {
void holdWorkers(bool held);
int heldJobs();
} // namespace testonly

} // namespace pelvora
