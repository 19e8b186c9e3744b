// The nonces of verified requests seen since the program started, so that a
// request line sent twice is answered once. Bounded: past its capacity the
// oldest nonce is forgotten first. Nonces compare as exact text.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

namespace mor::app {

inline constexpr size_t kNonceCacheCapacity = 8192;

class NonceCache {
 public:
  // True for a nonce not seen before, which is then remembered.
  bool check_and_insert(const std::string& nonce);

 private:
  std::mutex mutex_;
  std::unordered_set<std::string> seen_;
  std::deque<std::string> order_;
};

}  // namespace mor::app
