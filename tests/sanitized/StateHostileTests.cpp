// Blocks built to crash, stall or fool the restore: each restores or is refused quickly, on a
// thread with the 512 KB stack that a host's secondary thread may have, and leaves every parameter
// finite, in range and saved as it stands. Run in the Release and the sanitizer builds.

#include <gtest/gtest.h>

#include <functional>

#include "support/RestoreCaseCheck.h"
#include "support/Watchdog.h"

using namespace quorvell::test;

namespace
{
class SmallStackThread final : public juce::Thread
{
public:
    explicit SmallStackThread (std::function<void()> jobToRun)
        : juce::Thread ("state restore", 512 * 1024), job (std::move (jobToRun)) {}

    void run() override { job(); }

private:
    std::function<void()> job;
};
} // namespace

TEST (HostileState, EveryShapeRestoresOrIsRefusedOnASmallStack)
{
    const Watchdog watchdog (std::chrono::seconds (300), "the hostile state blocks");
    const auto rows = hostileCases();

    SmallStackThread thread ([&rows]
                             {
                                 for (const auto& row : rows)
                                     expectRestoreCase (row);
                             });
    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (-1));
}
