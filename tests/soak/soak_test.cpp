// The soak: soak cycles over and over for BRELVANE_SOAK_SECONDS (a minute in CI, less under a
// sanitizer, as long as wanted by hand with `make soak`). Memory must stay flat and no thread or
// descriptor may be left behind; the figures go to the test log either way.
//
// Descriptors and threads are counted at the same point of a cycle (connected, nothing sent yet)
// in the first and the last cycle: by then the previous worker has been joined and the previous
// socket closed, so the counts are exact. Memory is read after the first cycle, which loads what
// the process keeps (fonts, the platform, the allocator's arenas).
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

#include "tests/hostile/process_figures.h"
#include "tests/hostile/window_driver.h"
#include "tests/platform/dialog/dialog_test_support.h"
#include "tests/soak/soak_cycle.h"
#include "tests/support/loopback_server.h"
#include "ui/main_dialog.h"

using namespace hostile;
using Clock = std::chrono::steady_clock;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRELVANE_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRELVANE_SOAK_SANITIZED 1
#endif
#endif

#ifdef BRELVANE_SOAK_SANITIZED
constexpr long kCiSeconds = 20;
// The sanitizers hold freed memory back on purpose (ASan's quarantine alone is 256 MB), so only a
// runaway shows here; LeakSanitizer checks for leaks at exit.
constexpr long kMostGrowthKb = 512 * 1024;
#else
constexpr long kCiSeconds = 60;
// A cycle moves some 100 KB through the window; a leak of any part of it would pass this within
// a minute's hundred cycles.
constexpr long kMostGrowthKb = 16 * 1024;
#endif

struct Counts
{
    std::size_t descriptors = 0;
    std::size_t threads = 0;
};

// expectedThreads: what the count should settle to once threads just joined have left.
Counts CountNow(std::size_t expectedThreads = 0)
{
    return {
        OpenDescriptors(), expectedThreads == 0 ? Threads() : ThreadsSettlingTo(expectedThreads)};
}

std::string Mb(long kb)
{
    return std::to_string(kb / 1024) + "." + std::to_string(kb % 1024 * 10 / 1024) + " MB";
}

TEST(Soak, MemoryStaysFlatAndNothingIsLeftBehind)
{
    const auto length
        = std::chrono::seconds(SecondsFromEnvironment("BRELVANE_SOAK_SECONDS", kCiSeconds));
    dialogtest::MessageBoxRecorder boxes;
    // ThreadSanitizer starts a thread of its own along with the process's first; have it running
    // before anything is counted.
    std::thread([] {}).join();
    const Counts beforeWindow = CountNow();
    auto server = std::make_unique<testsupport::LoopbackServer>();
    auto dlg = std::make_unique<CBrelvaneDlg>();
    ASSERT_TRUE(dlg->Create());
    soak::PrepareWindow(*dlg, *server);

    Counts first;
    Counts last;
    ASSERT_TRUE(soak::RunCycle(*dlg, *server, 0, [&] { first = CountNow(); }));
    const Memory start = ResidentMemory();
    const auto started = Clock::now();
    std::size_t cycles = 1;
    long highestResidentKb = start.residentKb;
    while (Clock::now() - started < length) {
        ASSERT_TRUE(soak::RunCycle(*dlg, *server, cycles, [&] { last = CountNow(first.threads); }));
        ++cycles;
        highestResidentKb = std::max(highestResidentKb, ResidentMemory().residentKb);
    }
    const Memory end = ResidentMemory();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().front();

    // The window keeps its last socket open (the program ends right after it closes); closing it
    // here as that end would leaves only what anything else failed to give back.
    const platform::SOCKET windowSocket = dlg->Socket().load();
    EXPECT_TRUE(CloseWindow(dlg));
    EXPECT_TRUE(testsupport::IsOpen(static_cast<std::intptr_t>(windowSocket)));
    ::close(static_cast<int>(windowSocket));
    server.reset();
    const Counts afterWindow = CountNow(beforeWindow.threads);

    Report("soak: " + std::to_string(cycles) + " cycles, the last " + std::to_string(cycles - 1)
        + " in " + std::to_string(seconds.count()) + " s (connect, login, "
        + std::to_string(soak::kHeartbeatsPerCycle) + " heartbeats 10 ms apart, position, a "
        + std::to_string(soak::kReplyBytesPerCycle) + "-byte reply, reset, clear)");
    Report("soak: resident memory after the first cycle " + Mb(start.residentKb) + " (peak "
        + Mb(start.peakResidentKb) + "), at the end " + Mb(end.residentKb) + " (peak "
        + Mb(end.peakResidentKb) + "), highest between " + Mb(highestResidentKb));
    Report("soak: connected in the first cycle " + Describe(first.descriptors, first.threads)
        + ", in the last " + Describe(last.descriptors, last.threads) + "; before the window "
        + Describe(beforeWindow.descriptors, beforeWindow.threads) + ", after it closed "
        + Describe(afterWindow.descriptors, afterWindow.threads));

    EXPECT_EQ(Describe(last.descriptors, last.threads), Describe(first.descriptors, first.threads));
    EXPECT_EQ(Describe(afterWindow.descriptors, afterWindow.threads),
        Describe(beforeWindow.descriptors, beforeWindow.threads));
    EXPECT_LE(end.residentKb - start.residentKb, kMostGrowthKb)
        << "resident memory grew from " << Mb(start.residentKb) << " to " << Mb(end.residentKb);
}

} // namespace
