#pragma once

#include <chrono>
#include <functional>

namespace pelvora::test {

// Runs the event loop (deferred deletes included) until `condition` holds, for at most `cap`,
// and says whether it held. The cap is generous on purpose: it only ends a test that would
// otherwise hang, and a busy machine is slow. Use it instead of a fixed wait before an assertion
// on async work:
//     ASSERT_TRUE(waitUntil([&] { return screen->isLoaded(); }));
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds cap = std::chrono::seconds(30));

// Lets the events already queued run (posted events, deferred deletes, zero timers), without waiting
// for time to pass: for a state that follows at once from an action, such as a layout after a click.
void drainEvents();

} // namespace pelvora::test
