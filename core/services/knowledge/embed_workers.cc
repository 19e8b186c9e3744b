/*
 * Jobs wait in a deque that one mutex guards; a worker takes the oldest under the lock, runs it
 * unlocked and locks again to count itself idle.
 */
#include "core/services/knowledge/embed_workers.h"

#include <system_error>

namespace mor {

EmbedWorkers::~EmbedWorkers() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
    threads.swap(threads_);
  }
  ready_.notify_all();
  // The mutex is released by now, since a worker must take it again to see stopping_ and return.
  for (auto& t : threads) t.join();
}

void EmbedWorkers::add(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Counts the new job too: with one idle thread and two jobs waiting a second thread starts, as
    // the idle one can take only one.
    if (jobs_.size() > idle_ && threads_.size() < most_ && !cannot_start_) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        cannot_start_ = true;
      }
    }
  }
  ready_.notify_one();
}

bool EmbedWorkers::run_one_here() {
  std::function<void()> job;
  {
    std::lock_guard lock(mutex_);
    if (!threads_.empty() || jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  job();
  return true;
}

void EmbedWorkers::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (stopping_) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace mor
