#ifndef VELBRIN_TEST___BOUNDED__HPP
#define VELBRIN_TEST___BOUNDED__HPP

// A wait that never ends must fail the test, not hang the run: the body
// runs on its own thread and the process aborts when it overstays.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vorn {
namespace objects {
namespace testing {

inline void RunBounded(const std::function<void()>& body, int seconds = 20)
{
    std::mutex mtx;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr failure;
    std::thread runner([&] {
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> guard(mtx);
        done = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(mtx);
    if (!cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
        std::fprintf(stderr, "test did not finish within %d s\n", seconds);
        std::fflush(stderr);
        std::abort();
    }
    lock.unlock();
    runner.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
