/*
 * Turns processor counts and product sizes into numbers of threads, and supplies the real system's
 * way of counting processors and starting threads. The planning functions are plain arithmetic
 * that never gives 0 threads, even when the processor count is unknown and reported as 0.
 */
#include "embed/parallelism.h"

#include <algorithm>
#include <system_error>

#include "embed/model_files.h"

namespace mor::embed {

const Parallelism& system_parallelism() {
  static const Parallelism parallelism{
      .processors = [] { return std::thread::hardware_concurrency(); },
      .start_thread = [](std::function<void()> work) -> std::expected<std::thread, std::string> {
        // std::thread reports a failed start by throwing; here it becomes an error value the
        // caller can handle.
        try {
          return std::thread(std::move(work));
        } catch (const std::system_error& e) {
          return std::unexpected(std::string(e.what()));
        }
      },
  };
  return parallelism;
}

unsigned attention_workers(unsigned processors) {
  if (processors < 2) return 1;
  if (processors < 8) return processors / 2;
  return 4;
}

unsigned attention_workers(unsigned processors, size_t rows) {
  // Comes to 768 * rows * rows. 36 rows give 995,328, under one slice, so the clamp raises 0 to 1;
  // 64 rows give 3,145,728, so 3 workers if the processors allow it.
  const size_t work = HEAD_COUNT * 2 * rows * rows * HEAD_SIZE;
  return static_cast<unsigned>(std::clamp<size_t>(work / kLeastSliceWork, 1, attention_workers(processors)));
}

unsigned heads_per_worker(unsigned workers) {
  // Rounds up so that no head is left over: 5 workers get 16 / 5 = 3 each, which covers all 12
  // with the last one idle. The count must not be 0.
  return static_cast<unsigned>((HEAD_COUNT + workers - 1) / workers);
}

unsigned product_threads(unsigned processors, size_t rows, size_t in, size_t out) {
  if (processors <= 3) return 1;
  const size_t most = processors < 8 ? processors / 2 : 4;
  // 14 rows through 384 × 384 weights are 2,064,384 multiply-adds, so 2 threads.
  return static_cast<unsigned>(std::clamp<size_t>(rows * in * out / kLeastSliceWork, 1, most));
}

}  // namespace mor::embed
