// How the encoder spreads its work over threads. OpenBLAS is told to use no
// threads of its own: every product runs on the thread that calls it, the
// encoder's or a caller's, so concurrent encodes give the same bits as one alone.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <thread>

namespace mor::embed {

struct Parallelism {
  // The logical processors to plan for, read anew for every layer and product.
  std::function<unsigned()> processors;
  // Starts one worker thread, or says why it could not.
  std::function<std::expected<std::thread, std::string>(std::function<void()>)> start_thread;
};

// The operating system's processor count and plain std::thread.
const Parallelism& system_parallelism();

// Multiply-adds below which a slice of a product is not worth a helper: some
// 50 µs of one processor, several times the 10 µs or so that a round of kept
// helpers costs to start and to wait for.
inline constexpr size_t kLeastSliceWork = 1'000'000;

// Attention workers for P processors: 1 below 2, P / 2 below 8, else 4.
unsigned attention_workers(unsigned processors);
// Those a layer's attention over `rows` positions is worth: one a
// kLeastSliceWork of its multiply-adds (scores and weighted sums of every
// head), at most attention_workers(processors).
unsigned attention_workers(unsigned processors, size_t rows);
// Heads each attention worker takes: ceil(12 / workers).
unsigned heads_per_worker(unsigned workers);
// Threads of one dense product of `rows` rows by `in` × `out` weights: one a
// kLeastSliceWork of multiply-adds, at most P / 2 (below 8) or 4 on a machine
// of more than 3 processors, else 1.
unsigned product_threads(unsigned processors, size_t rows, size_t in, size_t out);

}  // namespace mor::embed
