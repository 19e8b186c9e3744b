// Text that holds a secret (an API key, or a saved record with one in it).
// Its buffer is overwritten with zeros over its whole capacity before it is
// freed or replaced by a larger one, and it is never copied implicitly: a
// moved-from SecretText is empty.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace mor::ai {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { append(text); }
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { clear(); }

  std::string_view view() const { return {data_.get(), size_}; }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void append(std::string_view more);
  void append(char c) { append(std::string_view(&c, 1)); }
  // Zeros the buffer and frees it.
  void clear();

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Overwrites a std::string's whole buffer with zeros and empties it.
void wipe(std::string& text) noexcept;

}  // namespace mor::ai
