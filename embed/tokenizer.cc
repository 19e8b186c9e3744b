/*
 * Turns text into a list of vocabulary ids. tokenize decodes the text one code point at a time and
 * gathers a word until white space or an ideograph ends it. split_word then normalises the word
 * through ICU and cuts it at punctuation, and word_piece matches each cut against the vocabulary.
 * All of them append to one id list, whose length tells tokenize when to stop reading.
 */
#include "embed/tokenizer.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <string>

#include "embed/char_classes.h"

namespace mor::embed {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `pos`, advancing it; a malformed sequence is one U+FFFD.
char32_t next_code_point(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;
  int extra;
  char32_t c, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    // The byte that breaks a sequence is not consumed, so it is read again as a lead: C3 41 gives
    // U+FFFD and then "A".
    if (pos >= s.size() || (byte(pos) & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (byte(pos++) & 0x3F);
  }
  // `least` refuses overlong forms: E0 80 80 decodes to 0, below 0x800, and becomes U+FFFD instead
  // of NUL.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Lower-cases (full mapping, final sigma judged within the word), decomposes
// canonically, drops the removed marks and splits off punctuation.
void split_word(const SentenceModel& model, const std::string& word, std::vector<int32_t>& ids) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(word);
  text.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed;
  if (U_SUCCESS(status)) nfd->normalize(text, decomposed, status);
  // When ICU fails, the lower-cased text goes on undecomposed, so the word still gets ids but
  // keeps its composed accents.
  if (U_FAILURE(status)) decomposed = text;

  std::string piece;
  for (int32_t i = 0; i < decomposed.length();) {
    char32_t c = static_cast<char32_t>(decomposed.char32At(i));
    i = decomposed.moveIndex32(i, 1);
    if (is_removed_mark(c)) continue;
    if (is_punctuation(c)) {
      if (!piece.empty()) word_piece(model.vocabulary, model.unk_id, piece, ids);
      piece.clear();
      append_utf8(piece, c);
      word_piece(model.vocabulary, model.unk_id, piece, ids);
      piece.clear();
    } else {
      append_utf8(piece, c);
    }
  }
  if (!piece.empty()) word_piece(model.vocabulary, model.unk_id, piece, ids);
}

}  // namespace

void word_piece(const Vocabulary& vocabulary, int32_t unk_id, std::string_view word, std::vector<int32_t>& ids) {
  std::vector<size_t> bounds;  // byte offset of each code point, then the end
  for (size_t pos = 0; pos < word.size();) {
    bounds.push_back(pos);
    next_code_point(word, pos);
    // Tested after the push, so 100 code points pass and the 101st gives up before any id of the
    // word is added.
    if (bounds.size() > kMaxWordLength) {
      ids.push_back(unk_id);
      return;
    }
  }
  bounds.push_back(word.size());

  size_t first_new = ids.size();
  std::string candidate;
  for (size_t start = 0; start + 1 < bounds.size();) {
    size_t end = bounds.size() - 1;
    std::optional<int32_t> found;
    // Tries the longest stretch first: if the vocabulary has "ab" and "##cd" but nothing longer,
    // "abcd" fails as abcd and abc, matches ab, then starts again at c and matches ##cd. Ends fall
    // on code point bounds, so no character is cut.
    for (; end > start; --end) {
      std::string_view text = word.substr(bounds[start], bounds[end] - bounds[start]);
      if (start == 0) {
        found = vocabulary.find(text);
      } else {
        candidate.assign("##").append(text);
        found = vocabulary.find(candidate);
      }
      if (found) break;
    }
    if (!found) {
      // Takes back the pieces already added for this word but leaves the ids of earlier words.
      ids.resize(first_new);
      ids.push_back(unk_id);
      return;
    }
    ids.push_back(*found);
    start = end;
  }
}

std::vector<int32_t> tokenize(const SentenceModel& model, std::string_view text) {
  std::vector<int32_t> ids{model.cls_id};
  std::string word;
  // Words are taken as the cleaned text is made, until the list passes 511 ids.
  auto flush = [&] {
    if (!word.empty()) split_word(model, word, ids);
    word.clear();
    return ids.size() <= kMaxTokens - 1;
  };
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = next_code_point(text, pos);
    // Skipped without a flush, so the letters on both sides join into one word.
    if (is_dropped_control(c)) continue;
    if (is_white_space(c)) {
      if (!flush()) break;
    } else if (is_cjk_ideograph(c)) {
      if (!flush()) break;
      append_utf8(word, c);
      if (!flush()) break;
    } else {
      append_utf8(word, c);
    }
  }
  if (ids.size() <= kMaxTokens - 1) flush();
  // One word can add many ids at once, so the list may overshoot; 511 leaves room for the closing
  // `sep_id`.
  if (ids.size() > kMaxTokens - 1) ids.resize(kMaxTokens - 1);
  ids.push_back(model.sep_id);
  return ids;
}

}  // namespace mor::embed
