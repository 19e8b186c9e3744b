/*
 * Reads a vocabulary file into a map from token to id. read_vocabulary loads the bytes, and
 * parse_vocabulary refuses oversized or malformed text before it splits any line, so the result is
 * either a whole vocabulary or an error text.
 */
#include "embed/vocabulary.h"

#include <unicode/utf8.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "embed/model_files.h"

namespace mor::embed {

namespace {

// The byte offset of the first malformed UTF-8 sequence, or none.
std::optional<size_t> first_invalid_utf8(std::string_view text) {
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  // ICU's macro works on 32-bit indexes; parse_vocabulary has already refused texts too long for
  // this cast.
  auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    int32_t start = i;
    UChar32 c;
    // NOLINTNEXTLINE(bugprone-inc-dec-in-conditions): inside ICU's own macro, which steps `i` as documented.
    U8_NEXT(s, i, length, c);
    // By now `i` has moved past the bad bytes, so the kept start is reported.
    if (c < 0) return static_cast<size_t>(start);
  }
  return std::nullopt;
}

}  // namespace

std::expected<Vocabulary, std::string> parse_vocabulary(std::string_view text) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return std::unexpected("cannot read the vocabulary: the file is too large");
  if (auto bad = first_invalid_utf8(text))
    return std::unexpected("cannot read the vocabulary: invalid UTF-8 at byte " + std::to_string(*bad));
  Vocabulary vocabulary;
  vocabulary.ids.reserve(VOCABULARY_SIZE);
  size_t line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // For "a\nb" the first line ends at 1 and the next begins at 2; the second finds no line feed
    // and takes the rest.
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Ids index the embedding table, which has VOCABULARY_SIZE rows.
    if (line_number >= VOCABULARY_SIZE)
      return std::unexpected("the vocabulary has more than " + std::to_string(VOCABULARY_SIZE) + " tokens");
    // An empty or repeated line still uses up its number, which keeps later ids equal to their
    // line numbers.
    vocabulary.ids.insert_or_assign(std::string(line), static_cast<int32_t>(line_number));
    ++line_number;
    pos = next;
  }
  return vocabulary;
}

std::expected<Vocabulary, std::string> read_vocabulary(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read the vocabulary: " + std::generic_category().message(errno));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected("cannot read the vocabulary: " + std::generic_category().message(errno));
  return parse_vocabulary(text);
}

}  // namespace mor::embed
