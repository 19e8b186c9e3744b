// The uncased WordPiece tokenizer: a basic tokenizer (cleaning, spacing around
// CJK ideographs, splitting at white space, lower-casing, accent removal,
// splitting off punctuation), then greedy longest-match WordPiece.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "embed/sentence_model.h"

namespace mor::embed {

inline constexpr size_t kMaxTokens = 512;
inline constexpr size_t kMaxWordLength = 100;  // code points; a longer word is one "[UNK]"

// "[CLS]", the text's word-piece ids, "[SEP]": 2 to 512 ids. Never fails;
// malformed UTF-8 is read as U+FFFD and dropped.
std::vector<int32_t> tokenize(const SentenceModel& model, std::string_view text);

// Appends the ids of one word (UTF-8): the longest vocabulary entry from each
// start, "##" in front after the first; a word that cannot be split to the
// end, or that is longer than kMaxWordLength, gives one `unk_id`.
void word_piece(const Vocabulary& vocabulary, int32_t unk_id, std::string_view word, std::vector<int32_t>& ids);

}  // namespace mor::embed
