#include "app/shell/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

namespace mor::app {
namespace {

void turn_the_loop_until(const std::function<bool()>& done) {
  for (int i = 0; i < 100 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
}

TEST(RunOnMain, OnTheMainThreadTheCallRunsAtOnce) {
  bool ran = false;
  run_on_main([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(RunOnMain, AnotherThreadsCallWaitsForTheLoopAndRunsOnTheMainThread) {
  std::optional<std::thread::id> ran_on;
  // No loop runs here: the call must not run on the thread that made it.
  std::thread([&] { run_on_main([&] { ran_on = std::this_thread::get_id(); }); }).join();
  EXPECT_FALSE(ran_on.has_value());
  turn_the_loop_until([&] { return ran_on.has_value(); });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// In a process of its own: the end of the loop cannot be undone.
TEST(RunOnMainDeathTest, OnceTheLoopHasEndedAnotherThreadsCallIsDropped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        main_loop_ended();
        std::atomic<bool> ran{false};
        std::thread([&] { run_on_main([&] { ran = true; }); }).join();
        turn_the_loop_until([&] { return ran.load(); });
        std::_Exit(ran ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mor::app
