#include "embed/product_workers.h"

namespace mor::embed {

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
  }
  wake_.notify_all();
  take_slices(round);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_ == slices_; });
  work_ = nullptr;
}

}  // namespace mor::embed
