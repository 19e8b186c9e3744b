/*
 * Grows, moves and clears the secret's buffer, using explicit_bzero because a compiler may drop a
 * plain memset just before a free. Buffers are given up in append() and clear(), which zero them
 * first. Moves hand the buffer over whole and reset the source's sizes to match its null pointer.
 */
#include "ai/keys/secret_text.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace mor::ai {

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

// The new text must not point into this object's own buffer, which is freed on growth before the
// final copy.
void SecretText::append(std::string_view more) {
  if (more.empty()) return;
  if (size_ + more.size() > capacity_) {
    // Holding 60 bytes at capacity 64 and adding 10 gives max(70, 128, 64) = 128.
    size_t capacity = std::max({size_ + more.size(), capacity_ * 2, size_t{64}});
    auto grown = std::make_unique<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    if (data_) explicit_bzero(data_.get(), capacity_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  std::memcpy(data_.get() + size_, more.data(), more.size());
  size_ += more.size();
}

void SecretText::clear() {
  if (data_) explicit_bzero(data_.get(), capacity_);
  data_.reset();
  size_ = 0;
  capacity_ = 0;
}

void wipe(std::string& text) noexcept {
  // Growing to the capacity does not move the buffer, and makes all of it ours to write.
  text.resize(text.capacity());
  explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace mor::ai
