#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace pelvora {

// Runs `slice(begin, end)` over [0, count) in slices of `size`, a few at once: the calling thread
// takes slices too and returns once every slice has run. For work that only reads what it is
// given (comparing a long list's records with the ones shown), where waiting on memory, not the
// processor, is most of the time. Threads of its own rather than the worker pool, so the caller
// never waits behind a long job there. `slice` must not throw.
template <typename Slice>
void runInSlices(std::size_t count, std::size_t size, const Slice& slice)
{
    constexpr std::size_t kMostHelpers = 3;
    size = std::max<std::size_t>(1, size);
    const std::size_t slices = (count + size - 1) / size;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t at = next.fetch_add(1); at < slices; at = next.fetch_add(1))
            slice(at * size, std::min(count, (at + 1) * size));
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min({slices > 0 ? slices - 1 : 0, cores - 1, kMostHelpers});
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace pelvora
