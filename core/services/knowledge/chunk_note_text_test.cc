/*
 * Holds the cutting of notes to exact results and to general rules. A table gives the expected
 * chunk lengths for chosen notes, further tests compare the texts themselves, and random notes are
 * checked against properties that must survive any input. Lengths are taken in scalar values, and
 * many bodies contain multi-byte letters, so a limit applied to bytes would show up as a wrong
 * length.
 */
#include "core/services/knowledge/chunk_note_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/base/text.h"

namespace mor {
namespace {

std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// n characters of words: "éxxx" blocks of five characters each ending in a blank,
// the last character never white space (é makes bytes and characters differ).
std::string words(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i + 1 == n) ? "z" : (i % 5 == 4 ? " " : (i % 5 == 0 ? "é" : "x"));
  return out;
}

// Measures `text` and not `embed_text`, so the header never shows in the expected lengths.
std::vector<size_t> text_lengths(const std::vector<NoteChunk>& chunks) {
  std::vector<size_t> out;
  out.reserve(chunks.size());
  for (const auto& c : chunks) out.push_back(count_scalars(c.text));
  return out;
}

struct ChunkCase {
  const char* name;
  std::string notebook, title, body;
  std::vector<size_t> lengths;
  std::string first_embed_text;  // checked when not empty
};

TEST(ChunkNoteText, CutsNotesByTheTable) {
  std::string header20 = "Field" + std::string(" \u203a ") + "Notes for Ma";  // 5 + 3 + 12 = 20 characters
  ASSERT_EQ(count_scalars(header20), 20u);
  // Position 1199 is the latest one where a blank can end a piece, as the search starts at
  // kChunkLimit - 1 and goes down.
  std::string long_piece = repeat("q", 2500);
  long_piece[1199] = ' ';
  // A blank at 700 and none after it up to 1199: the first piece is 700 characters.
  std::string early_blank = repeat("r", 700) + " " + repeat("r", 1300);
  // Bodies from words() have a blank at each index that leaves 4 when divided by 5. Index 1199 is
  // one, so 1501 characters give 1199, a dropped blank and 301. In the CR LF case the second run
  // starts at 804, its last blank within reach is at 804 + 394 = 1198, and 1604 - 1199 = 405
  // characters remain. The short paragraph of 100 fits beside the next piece, as 100 + 2 + 700 =
  // 802, while 600 + 2 + 700 = 1302 passes 1200.
  std::vector<ChunkCase> cases = {
      {"title and text", "Plans", "Trip", "Pack light.", {11}, "Plans \u203a Trip\nPack light."},
      {"a title without text", "", "Trip", "  ", {0}, "Trip\n"},
      {"no title and no text", "Plans", " \t", "\n \u3000", {}, ""},
      {"text under the notebook's title", "Plans", "", "x", {1}, "Plans\nx"},
      {"1500 characters kept whole", "", "", words(1500), {1500}, ""},
      {"1501 characters split", "", "", words(1501), {1199, 301}, ""},
      {"the header counts towards 1500", "Field", "Notes for Ma", words(1481), {1199, 281}, header20 + "\n"},
      {"three paragraphs of 500", "Field Book", "", words(500) + "\n\n" + words(500) + "\n\n" + words(500),
       {1002, 500}, ""},
      {"3000 characters without white space", "", "", repeat("w", 3000), {1200, 1200, 600}, ""},
      // After the blank 1300 characters are left: a hard cut at 1200, then 100.
      {"a blank at 1199", "", "", long_piece, {1199, 1200, 100}, ""},
      {"a short paragraph shares the long one's first piece", "", "", words(100) + "\n\n" + early_blank,
       {100 + 2 + 700, 1200, 100}, ""},
      {"a short paragraph that does not fit stays alone", "", "", words(600) + "\n\n" + early_blank,
       {600, 700, 1200, 100}, ""},
      {"CR LF pairs do not part paragraphs", "", "", words(800) + "\r\n\r\n" + words(800), {1198, 405}, ""},
      {"three line feeds part like two", "", "", words(800) + "\n\n\n" + words(800), {800, 800}, ""},
      {"45 pieces keep the first 40", "", "", repeat("m", 45 * 1200), std::vector<size_t>(40, 1200), ""},
  };
  for (const auto& c : cases) {
    auto chunks = chunk_note_text(c.notebook, c.title, c.body);
    EXPECT_EQ(text_lengths(chunks), c.lengths) << c.name;
    // An unexpectedly empty list has already failed the length check above, so the guard only
    // keeps chunks[0] from being read.
    if (!c.first_embed_text.empty() && !chunks.empty()) {
      EXPECT_EQ(chunks[0].embed_text.substr(0, c.first_embed_text.size()), c.first_embed_text) << c.name;
    }
  }
}

TEST(ChunkNoteText, JoinsParagraphsWithTwoLineFeedsAndCutsAfterTheBlank) {
  // The split takes the first two of the three line feeds, and the third is trimmed off the next
  // paragraph, so the join has exactly two. A third paragraph would make 1002 + 2 + 500 = 1504, so
  // it starts a new chunk.
  auto joined = chunk_note_text("Notebook", "", words(500) + "\n\n\n" + words(500) + "\n\n" + words(500));
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0].text, words(500) + "\n\n" + words(500));
  EXPECT_EQ(joined[0].embed_text, "Notebook\n" + joined[0].text);

  std::string piece = repeat("q", 2500);
  piece[1199] = ' ';
  auto cut = chunk_note_text("", "", piece);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0].text, repeat("q", 1199));
  EXPECT_EQ(cut[1].text, repeat("q", 1200));
  EXPECT_EQ(cut[0].embed_text, cut[0].text);  // no header, no line feed
}

TEST(ChunkNoteText, ANewNotebookTitleChangesEveryChunk) {
  // Two paragraphs would need 900 + 2 + 900 = 1802 characters, so each gets its own chunk. The
  // body is far above 1500 under either title, and the limit for pieces leaves the header out, so
  // the cuts stay the same.
  std::string body = words(900) + "\n\n" + words(900) + "\n\n" + words(900);
  auto before = chunk_note_text("Plans", "Trip", body);
  auto after = chunk_note_text("Plans for June", "Trip", body);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].text, after[i].text);
    EXPECT_NE(before[i].embed_text, after[i].embed_text);
  }
}

// The characters that are not white space, in order.
std::u32string visible(std::string_view text) {
  std::u32string out;
  for (char32_t c : utf8_decode(text)) {
    if (!is_white_space(c)) out.push_back(c);
  }
  return out;
}

TEST(ChunkNoteText, RandomNotesKeepTheStatedProperties) {
  // The fixed seed repeats the same notes on each run with the same standard library, so a failing
  // round can be reproduced.
  std::mt19937 rng(20261219);
  const std::vector<std::string> alphabet = {"a", "b", "é", "語", " ", " ", "\n", "\n\n", "\r\n", "\t", "\u3000", "\u00a0"};
  for (int round = 0; round < 400; ++round) {
    std::string body;
    size_t pieces = std::uniform_int_distribution<size_t>(0, round % 4 == 0 ? 9000 : 2500)(rng);
    // Long runs of one letter make hard cuts; short picks make many small words.
    for (size_t i = 0; i < pieces; ++i) {
      const std::string& piece = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
      // With 2400 pieces about 200 are "a", one in twelve, which makes some 60000 letters. That is
      // more than 40 x 1200 = 48000, so these rounds can reach the limit on chunks.
      body += (round % 7 == 0 && piece == "a") ? repeat("a", 300) : piece;
    }
    // Titles are missing at different intervals, so every fifteenth round has neither and runs
    // without a header.
    std::string title = round % 3 == 0 ? "" : "Trip";
    std::string notebook = round % 5 == 0 ? "" : "Plans";
    auto chunks = chunk_note_text(notebook, title, body);
    EXPECT_EQ(chunks.size(), chunk_note_text(notebook, title, body).size()) << "the same texts, the same list";
    ASSERT_LE(chunks.size(), kMaxChunks);

    // Cuts drop white space and joins may change it, so only the other characters can be compared
    // with the body.
    std::u32string body_visible = visible(body);
    std::u32string seen;
    for (const auto& c : chunks) {
      auto chars = utf8_decode(c.text);
      // Only a title without a body gives an empty piece, and it is then the sole chunk.
      if (c.text.empty()) {
        EXPECT_EQ(chunks.size(), 1u);
        EXPECT_FALSE(title.empty());
        EXPECT_TRUE(body_visible.empty());
      } else {
        EXPECT_FALSE(is_white_space(chars.front()));
        EXPECT_FALSE(is_white_space(chars.back()));
      }
      // A single chunk may be a note kept whole, which can be up to 1500 characters long with its
      // header.
      if (chunks.size() > 1) {
        EXPECT_LE(chars.size(), kChunkLimit);
      }
      EXPECT_TRUE(c.embed_text == c.text || c.embed_text.ends_with("\n" + c.text));
      seen += visible(c.text);
    }
    // Nothing is lost or reordered, apart from what lies past the 40th chunk.
    if (chunks.size() < kMaxChunks) {
      EXPECT_EQ(seen, body_visible);
    } else {
      EXPECT_EQ(seen, body_visible.substr(0, seen.size()));
    }
    // The notebook's title is left out of the condition because it makes no chunk by itself.
    EXPECT_EQ(chunks.empty(), title.empty() && body_visible.empty());
  }
}

}  // namespace
}  // namespace mor
