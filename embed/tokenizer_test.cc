/*
 * Checks tokenize and word_piece against a small hand-made vocabulary. The table of cases compares
 * whole id lists, which ids_of builds from token text, so a case shows tokens and not numbers. The
 * other tests cover the cut at 512 ids and the undoing of a partly split word.
 */
#include "embed/tokenizer.h"

#include <gtest/gtest.h>

#include "embed/vocabulary.h"

namespace mor::embed {
namespace {

// Ids follow the order of the lines: "[PAD]" is 0, "[UNK]" 1, "[CLS]" 2, "[SEP]" 3, "hello" 4.
// Only the vocabulary and three special ids are filled in, which is all the tokenizer reads from a
// model. Some gaps matter to the cases: there is "x" but no "##x", and no "aa".
SentenceModel small_model() {
  const char* lines[] = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "hello", "world", ",", "!", "cafe", "[", "]", "cls",
                         "ab", "cd", "##cd", "中", "un", "##want", "##ed", "a", "##a", "b", "—", "i", "οδος", "σα",
                         "a\u0483", "x", "ß"};
  std::string text;
  for (const char* line : lines) text.append(line).append("\n");
  SentenceModel model;
  auto vocabulary = parse_vocabulary(text);
  model.vocabulary.ids.swap(vocabulary->ids);
  model.unk_id = *model.vocabulary.find("[UNK]");
  model.cls_id = *model.vocabulary.find("[CLS]");
  model.sep_id = *model.vocabulary.find("[SEP]");
  return model;
}

// Each token must be a line of small_model, since the result of find is dereferenced.
std::vector<int32_t> ids_of(const SentenceModel& model, const std::vector<std::string>& tokens) {
  std::vector<int32_t> ids{model.cls_id};
  for (const auto& token : tokens) ids.push_back(*model.vocabulary.find(token));
  ids.push_back(model.sep_id);
  return ids;
}

// `between` goes only between copies: "a" 3 times with a space gives "a a a".
std::string repeat(std::string_view word, int times, std::string_view between = "") {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(i ? between : "").append(word);
  return out;
}

TEST(Tokenizer, GivesTheUncasedWordPieceIds) {
  const SentenceModel model = small_model();
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> tokens;  // between "[CLS]" and "[SEP]"
  } cases[] = {
      {"an empty text", "", {}},
      {"only white space and controls", " \t\r\n\u00a0\u0085\u200b\x01\x7f\ufeff\u3000", {}},
      {"words and punctuation", "Hello, World!", {"hello", ",", "world", "!"}},
      {"an accent decomposed and dropped", "Café", {"cafe"}},
      {"an accent already apart", "cafe\u0301", {"cafe"}},
      {"no accent", "cafe", {"cafe"}},
      {"a mark outside the removed blocks", "a\u0483", {"a\u0483"}},
      {"an ideograph inside a word", "ab中cd", {"ab", "中", "cd"}},
      {"the typed name of a special token", "[CLS]", {"[", "cls", "]"}},
      {"continuation pieces", "unwanted", {"un", "##want", "##ed"}},
      {"a word that cannot be split to its end", "unwantedx", {"[UNK]"}},
      {"a zero-width space inside a word", "ab\u200bcd", {"ab", "##cd"}},
      {"a next-line control inside a word", "ab\u0085cd", {"ab", "##cd"}},
      {"a no-break space between words", "ab\u00a0cd", {"ab", "cd"}},
      {"an ideographic space between words", "ab\u3000cd", {"ab", "cd"}},
      {"punctuation beyond ASCII", "a—b", {"a", "—", "b"}},
      {"a final capital sigma", "ΟΔΟΣ", {"οδος"}},
      {"a capital sigma inside a word", "ΣΑ", {"σα"}},
      {"a dotted capital I", "İ", {"i"}},
      {"a sharp s stays", "ß", {"ß"}},
      {"malformed UTF-8 dropped", "x\xff\xc3", {"x"}},
      {"a word of 100 letters", repeat("a", 100), [] {
         // With no longer run of a in the vocabulary, each letter matches alone, and those after
         // the first need "##".
         std::vector<std::string> t{"a"};
         t.insert(t.end(), 99, "##a");
         return t;
       }()},
      {"a word of 101 letters", repeat("a", 101), {"[UNK]"}},
      {"101 letters, then a piece", repeat("a", 101) + "!", {"[UNK]", "!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tokenize(model, c.text), ids_of(model, c.tokens));
  }
}

TEST(Tokenizer, StopsAtFiveHundredTwelveIds) {
  const SentenceModel model = small_model();
  auto ids = tokenize(model, repeat("a", 2000, " "));
  // Of the 2000 words, 510 fit between the two special ids. Asserted because the checks below
  // index the list.
  ASSERT_EQ(ids.size(), 512u);
  EXPECT_EQ(ids.front(), model.cls_id);
  EXPECT_EQ(ids.back(), model.sep_id);
  int32_t a = *model.vocabulary.find("a");
  for (size_t i = 1; i < 511; ++i) ASSERT_EQ(ids[i], a) << i;
  // A word of many pieces that passes the limit is cut inside itself.
  auto long_word = tokenize(model, repeat("a", 450, " ") + " " + repeat("a", 100) + " b");
  // Index 0 holds `cls_id` and 1 to 450 the single letters, so the long word begins at 451; index
  // 510 is its 60th piece, and `sep_id` follows at 511.
  ASSERT_EQ(long_word.size(), 512u);
  EXPECT_EQ(long_word[510], *model.vocabulary.find("##a"));
}

TEST(WordPiece, ThrowsAwayAPartlySplitWord) {
  const SentenceModel model = small_model();
  // The 7 plays the id of an earlier word, which must survive when un, ##want and ##ed are taken
  // back for want of "##x".
  std::vector<int32_t> ids{7};
  word_piece(model.vocabulary, model.unk_id, "unwantedx", ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{7, model.unk_id}));
  word_piece(model.vocabulary, model.unk_id, "abcd", ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{7, model.unk_id, *model.vocabulary.find("ab"), *model.vocabulary.find("##cd")}));
}

}  // namespace
}  // namespace mor::embed
