#pragma once
// The study's parallel loops: a fixed number of threads take chunks of an
// index range from one counter until it is used up. Each task writes only
// its own slot of a result sized beforehand, so what comes out does not
// depend on the number of threads or on which thread did what.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace rarovar::study {

// The system would start no more threads: its limit on processes, or no
// memory left for another thread's stack. what(): "only 37 of 1024 threads
// could be started (Resource temporarily unavailable)".
class ThreadsUnavailable : public std::runtime_error {
public:
    ThreadsUnavailable(unsigned started, unsigned wanted, const std::string& why)
        : std::runtime_error("only " + std::to_string(started) + " of " + std::to_string(wanted) +
                             " threads could be started (" + why + ")") {}
};

// The threads to use: `requested`, or every core when it is 0.
unsigned thread_count(unsigned requested);

// Calls body(worker, i) for every i in [0, n), on `threads` threads (the
// caller's own thread when it is 1). `worker` is 0 .. threads - 1, one value
// per thread, so a body may keep per-thread state (a GEOS context) indexed
// by it. The first exception thrown by a body is rethrown here once every
// thread has stopped; ThreadsUnavailable when the threads cannot all be
// started.
template <class Body>
void parallel_for(size_t n, unsigned threads, Body&& body, size_t chunk = 16) {
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(std::max<size_t>(1, (n + chunk - 1) / chunk))));
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    std::atomic<bool> failed{false};
    auto run = [&](unsigned worker) {
        try {
            for (;;) {
                if (failed.load(std::memory_order_relaxed)) return;
                const size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
                if (begin >= n) return;
                const size_t end = std::min(n, begin + chunk);
                for (size_t i = begin; i < end; ++i) body(worker, i);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failure_lock);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    if (threads == 1) {
        run(0);
    } else {
        std::vector<std::jthread> pool;
        pool.reserve(threads);
        try {
            for (unsigned w = 0; w < threads; ++w) pool.emplace_back(run, w);
        } catch (const std::system_error& e) {
            // The threads started stop at their next chunk and are joined.
            failed = true;
            const unsigned started = unsigned(pool.size());
            pool.clear();
            throw ThreadsUnavailable(started, threads, e.code().message());
        }
    }  // the jthreads join here
    if (failure) std::rethrow_exception(failure);
}

}  // namespace rarovar::study
