// The threads an index run embeds its notes on: jobs are taken in the order
// given, at most `most` at once, each thread started when a job finds none
// idle. A thread that cannot start leaves the jobs to those that did; when
// none did, the caller runs them itself with run_one_here.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mor {

class EmbedWorkers {
 public:
  explicit EmbedWorkers(unsigned most) : most_(most) {}
  // Jobs not yet begun are dropped; those under way are finished first.
  ~EmbedWorkers();
  EmbedWorkers(const EmbedWorkers&) = delete;
  EmbedWorkers& operator=(const EmbedWorkers&) = delete;

  void add(std::function<void()> job);
  // With no thread running, runs the first waiting job here; false when threads run or nothing waits.
  bool run_one_here();

 private:
  void work();

  const unsigned most_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool cannot_start_ = false;
  bool stopping_ = false;
};

}  // namespace mor
