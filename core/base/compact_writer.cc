/*
 * Appends JSON to the caller's string as the calls come in, with no tree in between. Each value or
 * key first passes through separate(), which decides on the comma from two flags. Callers must
 * balance the begin and end calls and write one value after each key, since nothing here checks
 * it.
 */
#include "core/base/compact_writer.h"

#include "core/base/json.h"

namespace mor {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool is_valid_utf8(std::string_view s) {
  // Decodes one character per round. C0 80 gives 0, below the two-byte minimum, and is refused as
  // overlong; ED A0 80 gives D800, a surrogate.
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by the number of continuation bytes: the smallest code point that needs that length.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

void CompactWriter::separate() {
  // A value right after its key takes no comma, as key() has already placed one if it was needed.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_) out_ += ',';
  first_ = false;
}

void CompactWriter::open(char bracket) {
  separate();
  out_ += bracket;
  first_ = true;
}

void CompactWriter::close(char bracket) {
  out_ += bracket;
  // The closed container is itself an element of the one around it, so that one is no longer
  // empty. This is why a single flag does without a stack, even after an empty array.
  first_ = false;
}

void CompactWriter::key(std::string_view name) {
  separate();
  quoted(name);
  out_ += ':';
  after_key_ = true;
}

void CompactWriter::text(std::string_view value) {
  separate();
  quoted(value);
}

void CompactWriter::integer(int64_t value) {
  separate();
  out_ += std::to_string(value);
}

void CompactWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void CompactWriter::null() {
  separate();
  out_ += "null";
}

void CompactWriter::quoted(std::string_view value) {
  // Bytes that are not UTF-8 are replaced by U+FFFD, as the JSON library
  // writes them, so that every stored text parses again.
  if (!is_valid_utf8(value)) {
    // The library's output already has its quotes, so nothing may be added around it.
    out_ += dump_compact(Json(std::string(value)));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  for (char ch : value) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
    // characters below.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      default:
        if (c < 0x20) {
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
        } else {
          out_ += ch;
        }
    }
  }
  out_ += '"';
}

}  // namespace mor
