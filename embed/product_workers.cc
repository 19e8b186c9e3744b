#include "embed/product_workers.h"

#include <chrono>

namespace mor::embed {

namespace {

// Long enough to span the caller's work between two rounds of a pass (a layer
// norm of 512 rows), short enough that a helper left idle soon sleeps.
constexpr auto kWatchFor = std::chrono::microseconds(100);

}  // namespace

// Between looks the thread yields, so that on a busy machine a watching
// helper gives its processor to whoever waits for one.
template <class Ready>
void ProductWorkers::watch_briefly(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kWatchFor;
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

ProductWorkers::ProductWorkers(const Parallelism& parallelism, unsigned helpers)
    : start_thread_(parallelism.start_thread) {
  for (unsigned i = 0; i < helpers; ++i) {
    auto started = start_thread_([this] { help(); });
    if (started) threads_.push_back(std::move(*started));
  }
}

std::expected<void, std::string> ProductWorkers::reserve(unsigned helpers) {
  while (threads_.size() < helpers) {
    auto started = start_thread_([this] { help(); });
    if (!started) return std::unexpected(started.error());
    threads_.push_back(std::move(*started));
  }
  return {};
}

ProductWorkers::~ProductWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ProductWorkers::take_slices(uint64_t round) {
  std::unique_lock lock(mutex_);
  // A helper that wakes late finds a later round, or none left: it claims nothing.
  while (round_ == round && next_ < slices_) {
    unsigned slice = next_++;
    const auto* work = work_;
    lock.unlock();
    (*work)(slice);
    lock.lock();
    if (++finished_ == slices_) done_.notify_all();
  }
}

void ProductWorkers::help() {
  uint64_t seen = 0;
  for (;;) {
    watch_briefly([&] { return published_round_.load(std::memory_order_acquire) != seen || stopping_.load(); });
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    take_slices(seen);
  }
}

void ProductWorkers::run(unsigned slices, const std::function<void(unsigned)>& work) {
  if (slices == 0) return;
  if (threads_.empty() || slices == 1) {
    for (unsigned slice = 0; slice < slices; ++slice) work(slice);
    return;
  }
  uint64_t round;
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    slices_ = slices;
    finished_ = 0;
    next_ = 0;
    round = ++round_;
    published_round_.store(round, std::memory_order_release);
  }
  wake_.notify_all();
  take_slices(round);
  watch_briefly([&] { return finished_.load(std::memory_order_acquire) == slices; });
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_ == slices_; });
  work_ = nullptr;
}

}  // namespace mor::embed
