/*
 * Checks the machine queries against the system's own answers. Disk and memory figures keep their
 * order, and the processor count follows the calling thread's affinity mask. The login name
 * matches the password entry and is kept between calls. Console output starts only after
 * OpenConsole and is cut to 255 bytes, and the thread and mutex wrappers carry four threads to
 * completion.
 */
#include "foundation/system/system_info.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "foundation/system/threads.h"
#include "tests/support/wait_for.h"

namespace {

TEST(SystemInfo, MachineFiguresAreConsistent) {
  std::uint64_t total = 0, available = 0;
  GetDiskSpace(&total, &available);
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);
  // Null outputs are accepted.
  GetDiskSpace(nullptr, nullptr);

  std::uint64_t memory = 0, freeMemory = 0, swap = 0, freeSwap = 0;
  GetMemoryStatus(&memory, &freeMemory, &swap, &freeSwap);
  EXPECT_GT(memory, 0u);
  EXPECT_LE(freeMemory, memory);
  EXPECT_LE(freeSwap, swap);
}

TEST(SystemInfo, ProcessorsAreThoseTheAffinityMaskAllows) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  // The count follows the affinity mask, not the processors installed.
  EXPECT_EQ(UsableProcessorCount(), static_cast<unsigned>(CPU_COUNT(&mask)));

  // A thread narrowed to one processor, as taskset -c 0 would start the process.
  int first = 0;
  while (!CPU_ISSET(first, &mask)) ++first;
  unsigned narrowed = 0;
  // Narrowing happens on a throwaway thread so the test thread keeps its mask; if narrowing fails,
  // narrowed stays 0 and the check below fails.
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) narrowed = UsableProcessorCount();
  }).join();
  EXPECT_EQ(narrowed, 1u);
}

TEST(SystemInfo, LoginNameIsTheUsersAndKept) {
  const std::string& name = GetLoginName();
  EXPECT_EQ(name, getpwuid(getuid())->pw_name);
  EXPECT_EQ(&GetLoginName(), &name);
}

TEST(SystemInfo, ConsolePrintfWritesOnlyAfterOpenConsole) {
  testing::internal::CaptureStdout();
  // Written before OpenConsole, so it must not appear: the captured text starts with the second
  // line.
  ConsolePrintf("before %d\n", 1);
  OpenConsole();
  ConsolePrintf("after %d %s\n", 2, std::string(400, 'x').c_str());
  std::string written = testing::internal::GetCapturedStdout();
  EXPECT_EQ(written.rfind("after 2 ", 0), 0u);
  // The 400 x's make the line longer than 255 bytes.
  EXPECT_EQ(written.size(), 255u);  // cut to the console buffer
}

TEST(Threads, StartedThreadRunsWithItsArgumentUnderAMutexHandle) {
  struct Shared {
    MutexHandle mutex;
    std::atomic<int> runs{0};
  } shared;
  ASSERT_EQ(CreateMutexHandle(&shared.mutex), 1);
  auto body = [](void* argument) {
    auto* state = static_cast<Shared*>(argument);
    LockMutexHandle(state->mutex);
    state->runs++;
    UnlockMutexHandle(state->mutex);
    EndThread();
  };
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(StartThread(body, &shared).has_value());
  // WaitFor polls until all four threads have counted.
  EXPECT_TRUE(test_support::WaitFor([&] { return shared.runs.load() == 4; }));
  EXPECT_EQ(shared.runs.load(), 4);
  SleepMs(0);
  // Once we hold the mutex, every thread has released it for good.
  LockMutexHandle(shared.mutex);
  UnlockMutexHandle(shared.mutex);
  CloseMutexHandle(shared.mutex);
  EXPECT_EQ(NullHook(1, "x"), 0);
}

}  // namespace
