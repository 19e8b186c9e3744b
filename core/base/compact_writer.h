// A compact JSON writer (the checkpoint snapshots' own): appends to one text without
// building a tree, with exactly the escaping the stored snapshots use (a
// backslash before a quote and a backslash; \b \t \n \f \r; \u00xx in lower
// case for the other characters below U+0020; everything else as itself).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mor {

class CompactWriter {
 public:
  explicit CompactWriter(std::string& out) : out_(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // The key of the next member.
  void key(std::string_view name);
  void text(std::string_view value);
  void integer(int64_t value);
  void boolean(bool value);
  void null();

 private:
  void open(char bracket);
  void close(char bracket);
  void separate();
  void quoted(std::string_view value);

  std::string& out_;
  bool first_ = true;  // nothing written yet in the innermost object or array
  bool after_key_ = false;
};

}  // namespace mor
