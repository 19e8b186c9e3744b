// Helper threads that an encode keeps for the slices of its dense products
// and its attention heads, so that neither starts threads of its own. An
// encode uses one set at a time, never shared with a concurrent encode, so
// concurrent encodes never wait on each other's work.
#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "embed/parallelism.h"

namespace mor::embed {

class ProductWorkers {
 public:
  // Starts up to `helpers` threads; one that cannot start leaves its share
  // to the others and the caller.
  ProductWorkers(const Parallelism& parallelism, unsigned helpers);
  ~ProductWorkers();
  ProductWorkers(const ProductWorkers&) = delete;
  ProductWorkers& operator=(const ProductWorkers&) = delete;

  // Starts threads until there are `helpers`; the first that cannot start
  // says why, and those started before it stay.
  std::expected<void, std::string> reserve(unsigned helpers);
  unsigned helpers() const { return static_cast<unsigned>(threads_.size()); }

  // Runs work(0) … work(slices − 1), the caller taking part, and returns
  // when all are done. Which thread does a slice changes nothing in its result.
  void run(unsigned slices, const std::function<void(unsigned)>& work);

 private:
  void help();
  // Spins for a little while until `ready` holds: a pass's rounds follow
  // each other within microseconds, far sooner than a sleeping thread wakes.
  template <class Ready>
  static void watch_briefly(Ready ready);
  // Does slices of round `round` while any are left unclaimed.
  void take_slices(uint64_t round);

  std::function<std::expected<std::thread, std::string>(std::function<void()>)> start_thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(unsigned)>* work_ = nullptr;
  unsigned slices_ = 0;
  unsigned next_ = 0;
  std::atomic<unsigned> finished_ = 0;
  uint64_t round_ = 0;
  // round_ and stopping_ as the helpers may watch them without the lock.
  std::atomic<uint64_t> published_round_ = 0;
  std::atomic<bool> stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace mor::embed
