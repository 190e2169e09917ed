#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace quorvell::test
{
// Ends the test program with a failure when the scope it guards has not finished in time. A test
// that runs a message loop, or opens a modal window, can hang on a fault instead of failing; under
// a watchdog it fails, and CI goes on.
class Watchdog
{
public:
    Watchdog (std::chrono::seconds limit, std::string what)
        : thread ([this, limit, what = std::move (what)]
                  {
                      std::unique_lock<std::mutex> lock (mutex);
                      if (! finished.wait_for (lock, limit, [this] { return done; }))
                      {
                          std::fprintf (stderr, "watchdog: %s did not finish within %lld s\n", what.c_str(),
                                        (long long) limit.count());
                          std::fflush (stderr);
                          std::_Exit (EXIT_FAILURE);
                      }
                  })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread; // last, so that it starts after the members it uses
};
} // namespace quorvell::test
