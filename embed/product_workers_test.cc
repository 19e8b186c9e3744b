/*
 * Runs thousands of rounds on one set of workers, first with helpers and then with none, and
 * checks after each that every slice ran exactly once.
 */
#include "embed/product_workers.h"

#include <gtest/gtest.h>

namespace mor::embed {
namespace {

TEST(ProductWorkers, RunEverySliceOnceInEveryRound) {
  for (bool threads_start : {true, false}) {
    SCOPED_TRACE(threads_start ? "with helpers" : "when no helper starts");
    Parallelism parallelism = system_parallelism();
    if (!threads_start)
      parallelism.start_thread = [](const std::function<void()>&) -> std::expected<std::thread, std::string> {
        return std::unexpected("no threads");
      };
    ProductWorkers workers(parallelism, 3);
    for (unsigned round = 0; round < 2000; ++round) {
      // Cycles through 1 to 7, so rounds have fewer, as many and more slices than there are
      // threads, counting three helpers and the caller.
      unsigned slices = 1 + round % 7;
      std::vector<int> runs(slices, 0);
      workers.run(slices, [&](unsigned slice) { ++runs[slice]; });
      ASSERT_EQ(runs, std::vector<int>(slices, 1)) << round;
    }
  }
}

}  // namespace
}  // namespace mor::embed
