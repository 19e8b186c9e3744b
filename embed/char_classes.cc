/*
 * Sorts code points into classes by testing them against short tables of ranges. Each table is
 * scanned from its start and both ends of a range belong to it, so a single code point is written
 * as a range with equal ends. No code point is both a dropped control and white space, so those
 * two tests can run in either order.
 */
#include "embed/char_classes.h"

#include <initializer_list>
#include <utility>

namespace mor::embed {

namespace {

using Ranges = std::initializer_list<std::pair<char32_t, char32_t>>;

bool in(char32_t c, Ranges ranges) {
  for (auto [first, last] : ranges)
    if (c >= first && c <= last) return true;
  return false;
}

}  // namespace

bool is_dropped_control(char32_t c) {
  // These three lie inside the first range below, so they must be let through before the scan.
  if (c == U'\t' || c == U'\n' || c == U'\r') return false;
  return in(c, {{0x0000, 0x001F},
                {0x007F, 0x009F},
                {0x200B, 0x200F},
                {0x202A, 0x202E},
                {0x2060, 0x2064},
                {0xFEFF, 0xFEFF},
                {0xE000, 0xF8FF},
                {0xFFFD, 0xFFFD}});
}

bool is_white_space(char32_t c) {
  // The range from 0x2000 stops at 0x200A because 0x200B, the zero width space, is dropped and
  // must not become a space.
  return in(c, {{0x0009, 0x0009},
                {0x000A, 0x000A},
                {0x000D, 0x000D},
                {0x0020, 0x0020},
                {0x00A0, 0x00A0},
                {0x1680, 0x1680},
                {0x2000, 0x200A},
                {0x2028, 0x2029},
                {0x202F, 0x202F},
                {0x205F, 0x205F},
                {0x3000, 0x3000}});
}

bool is_cjk_ideograph(char32_t c) {
  return in(c, {{0x4E00, 0x9FFF},
                {0x3400, 0x4DBF},
                {0x20000, 0x2A6DF},
                {0x2A700, 0x2B73F},
                {0x2B740, 0x2B81F},
                {0x2B820, 0x2CEAF},
                {0xF900, 0xFAFF},
                {0x2F800, 0x2FA1F}});
}

bool is_removed_mark(char32_t c) {
  // A precomposed letter such as U+00E9 is in no range here; only its decomposed form, e followed
  // by U+0301, loses the accent.
  return in(c, {{0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}});
}

bool is_punctuation(char32_t c) {
  return in(c, {{0x0021, 0x002F}, {0x003A, 0x0040}, {0x005B, 0x0060}, {0x007B, 0x007E}, {0x00A1, 0x00A1},
                {0x00A7, 0x00A7}, {0x00AB, 0x00AB}, {0x00B6, 0x00B7}, {0x00BB, 0x00BB}, {0x00BF, 0x00BF},
                {0x2010, 0x2027}, {0x2030, 0x205E}, {0x3001, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F},
                {0xFF01, 0xFF0F}, {0xFF1A, 0xFF1F}, {0xFF3B, 0xFF3D}, {0xFF5B, 0xFF65}});
}

}  // namespace mor::embed
