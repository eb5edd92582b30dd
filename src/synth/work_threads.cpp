// Independent jobs shared out among threads, each taking the next job not yet taken.
#include "synth/work_threads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// The caller and the extra threads draw indices from one shared counter until it reaches count, so
// a long job delays only its own thread; the joins must precede the return, since the workers hold
// references to locals.
void runOnThreads(std::size_t count, int threads, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    const auto work = [&next, count, &job] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
    };
    std::vector<std::thread> others;
    const auto wanted = ThreadsCanStart ? static_cast<std::size_t>(std::max(threads, 1) - 1) : 0;
    others.reserve(std::min(wanted, count));
    // The caller works too, so three jobs with eight threads start only two others.
    for (std::size_t i = 0; i < wanted && i + 1 < count; ++i) {
        try {
            others.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& other : others) other.join();
}
