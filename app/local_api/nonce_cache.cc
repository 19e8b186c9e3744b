/*
 * Keeps each nonce in a set for lookup and a queue for age, changed together under one lock so
 * both hold the same texts.
 */
#include "app/local_api/nonce_cache.h"

namespace mor::app {

bool NonceCache::check_and_insert(const std::string& nonce) {
  std::lock_guard lock(mutex_);
  if (!seen_.insert(nonce).second) return false;
  order_.push_back(nonce);
  if (order_.size() > kNonceCacheCapacity) {
    seen_.erase(order_.front());
    order_.pop_front();
  }
  return true;
}

}  // namespace mor::app
