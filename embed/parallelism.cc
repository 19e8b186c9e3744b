#include "embed/parallelism.h"

#include <system_error>

#include "embed/model_files.h"

namespace mor::embed {

const Parallelism& system_parallelism() {
  static const Parallelism parallelism{
      .processors = [] { return std::thread::hardware_concurrency(); },
      .start_thread = [](std::function<void()> work) -> std::expected<std::thread, std::string> {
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

unsigned heads_per_worker(unsigned workers) {
  return static_cast<unsigned>((HEAD_COUNT + workers - 1) / workers);
}

unsigned product_threads(unsigned processors, size_t rows) {
  if (rows < 32 || processors <= 3) return 1;
  return processors < 8 ? processors / 2 : 4;
}

}  // namespace mor::embed
