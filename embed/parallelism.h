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

// Attention workers for P processors: 1 below 2, P / 2 below 8, else 4.
unsigned attention_workers(unsigned processors);
// Heads each attention worker takes: ceil(12 / workers).
unsigned heads_per_worker(unsigned workers);
// Threads of one dense product of `rows` rows: P / 2 (below 8) or 4 from 32
// rows on a machine of more than 3 processors, else 1.
unsigned product_threads(unsigned processors, size_t rows);

}  // namespace mor::embed
