/*
 * Checks the model folder rules, the loader's error texts and the vocabulary parser without the
 * real model. Folders are built in scratch space with files of the pinned sizes but made-up
 * content, so they pass the completeness check and reach the step under test. The successful load
 * uses a shared synthetic model, and the parser tests work on short strings alone.
 */
#include "embed/load_model.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "embed/model_files.h"
#include "embed/testing/synthetic_model.h"
#include "embed/vocabulary.h"

namespace mor::embed {
namespace {

using testing::exact_size_vocabulary;
using testing::ScratchFolder;
using testing::synthetic_vocabulary_text;
using testing::weights_file_bytes;
using testing::write_file;

// Written out again and not taken from MODEL_FILES, so a change to the pinned sizes shows up as a
// failing test.
constexpr uint64_t kWeightsSize = 133'466'304;
constexpr size_t kVocabularyBytes = 231'508;

// A folder of the right sizes: the weights file is its header and zeros.
void write_folder(const std::filesystem::path& folder, const std::string& vocabulary, const nlohmann::json& header) {
  // The config is 743 opening braces, which is not valid JSON: for the loader only its size
  // counts. The vocabulary must already have its exact size, as it is written unpadded.
  std::filesystem::create_directories(folder);
  write_file(folder / "config.json", std::string(743, '{'));
  write_file(folder / "vocab.txt", vocabulary);
  write_file(folder / "model.safetensors", weights_file_bytes(header.dump(), ""), kWeightsSize);
}

// Declares a single tensor whose data starts at offset 0 and takes 4 bytes per element. Even at
// width 768 that is 30522 * 768 * 4 = 93,763,584 bytes, which fits in the weights file, so the
// width itself is what the loader rejects.
nlohmann::json word_embeddings(const char* dtype, uint64_t width) {
  return {{"embeddings.word_embeddings.weight",
           {{"dtype", dtype}, {"shape", {30522, width}}, {"data_offsets", {0, 30522 * width * 4}}}}};
}

TEST(ModelFiles, AreCompleteOnlyWithEveryFileAtItsExactSize) {
  ScratchFolder scratch;
  const auto& folder = scratch.path();
  EXPECT_FALSE(model_files_complete(folder));
  write_file(folder / "config.json", "", 743);
  write_file(folder / "vocab.txt", "", 231'508);
  EXPECT_FALSE(model_files_complete(folder));
  write_file(folder / "model.safetensors", "", kWeightsSize);
  EXPECT_TRUE(model_files_complete(folder));
  // One byte too many is refused just as a missing file is; the check wants equality, not a
  // minimum.
  write_file(folder / "config.json", "", 744);
  EXPECT_FALSE(model_files_complete(folder));
  auto loaded = load_model(folder);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "the search model is not complete in its folder");
  // A directory with the right name must not pass for the file.
  std::filesystem::remove(folder / "config.json");
  std::filesystem::create_directory(folder / "config.json");
  EXPECT_FALSE(model_files_complete(folder));
}

// No other thread of the test reads the environment while this one sets it.
// NOLINTBEGIN(concurrency-mt-unsafe)
TEST(ModelFiles, LiveInTheChosenFolderOrUnderTheDataFolder) {
  const char* before = getenv("MOR_EMBED_MODEL_DIR");
  // Copied before the first change, since setenv and unsetenv may invalidate the pointer getenv
  // gave.
  std::string saved = before ? before : "";
  unsetenv("MOR_EMBED_MODEL_DIR");
  EXPECT_EQ(model_folder("/data"), std::filesystem::path("/data/models/bge-small-en-v1.5"));
  // Set but empty counts as unset.
  setenv("MOR_EMBED_MODEL_DIR", "", 1);
  EXPECT_EQ(model_folder("/data"), std::filesystem::path("/data/models/bge-small-en-v1.5"));
  // A relative choice comes back as it is, not joined to the data folder.
  setenv("MOR_EMBED_MODEL_DIR", "relative/place", 1);
  EXPECT_EQ(model_folder("/data"), std::filesystem::path("relative/place"));
  // Tells unset from empty, so the tests that follow see the environment exactly as it was.
  if (before) {
    setenv("MOR_EMBED_MODEL_DIR", saved.c_str(), 1);
  } else {
    unsetenv("MOR_EMBED_MODEL_DIR");
  }
}
// NOLINTEND(concurrency-mt-unsafe)

TEST(ModelFiles, AddUpToTheDownloadTotal) {
  uint64_t total = 0;
  for (const auto& file : MODEL_FILES) {
    total += file.size;
    // A SHA-256 digest is 32 bytes, so 64 hex digits.
    EXPECT_EQ(file.sha256.size(), 64u);
  }
  // 743 + 231,508 + 133,466,304.
  EXPECT_EQ(total, 133'698'555u);
  EXPECT_EQ(MODEL_FILES[0].name, "config.json");
  EXPECT_EQ(MODEL_FILES[2].name, "model.safetensors");
}

// The cases follow the order of the load, each getting one step further than those before it or
// failing differently at the same step. The vocabulary cases can use an empty header because the
// load ends before the weights are opened.
TEST(LoadModel, GivesEachFailureItsText) {
  std::string good = synthetic_vocabulary_text();
  std::string bad_utf8 = good;
  // 0xC3 opens a two-byte sequence, but the "x" after it is no continuation byte. The error names
  // the position of the lead byte, hence the size less 3.
  bad_utf8[bad_utf8.size() - 3] = '\xC3';  // a lead byte before "x\n"
  // One line over the limit, yet the same byte count, so only the line limit can refuse it.
  std::string too_many = exact_size_vocabulary({"[UNK]", "[CLS]", "[SEP]"}, 30'523, kVocabularyBytes);
  std::string no_sep = exact_size_vocabulary({"[UNK]", "[CLS]"}, 30'522, kVocabularyBytes);
  struct Case {
    const char* what;
    std::string vocabulary;
    nlohmann::json header;
    std::string expected;
  } cases[] = {
      {"a vocabulary that is not UTF-8", bad_utf8, nlohmann::json::object(),
       "cannot read the vocabulary: invalid UTF-8 at byte " + std::to_string(kVocabularyBytes - 3)},
      {"a vocabulary of more lines than the table has rows", too_many, nlohmann::json::object(),
       "the vocabulary has more than 30522 tokens"},
      {"a vocabulary without [SEP]", no_sep, nlohmann::json::object(), "the vocabulary lacks [SEP]"},
      {"word embeddings of half precision", good, word_embeddings("F16", 384),
       "the model file lacks `embeddings.word_embeddings.weight`"},
      {"word embeddings of another width", good, word_embeddings("F32", 768),
       "`embeddings.word_embeddings.weight` has shape [30522, 768], expected [30522, 384]"},
      {"no position embeddings", good, word_embeddings("F32", 384),
       "the model file lacks `embeddings.position_embeddings.weight`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    write_folder(scratch.path(), c.vocabulary, c.header);
    // Shows that the failure below comes from the contents and not from the size check.
    ASSERT_TRUE(model_files_complete(scratch.path()));
    auto loaded = load_model(scratch.path());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), c.expected);
  }
}

TEST(LoadModel, ReadsTheCompleteSyntheticFolder) {
  const auto& model = *testing::shared_synthetic_model();
  EXPECT_EQ(model.unk_id, 100);
  EXPECT_EQ(model.cls_id, 101);
  EXPECT_EQ(model.sep_id, 102);
  // A repeated token would take a single entry, so a full count also shows that the synthetic
  // tokens are all different.
  EXPECT_EQ(model.vocabulary.ids.size(), 30'522u);
  EXPECT_EQ(model.word_embeddings.size(), 30'522u * 384);
  EXPECT_EQ(model.position_embeddings.size(), 512u * 384);
  EXPECT_EQ(model.token_type_embeddings.size(), 2u * 384);
  ASSERT_EQ(model.layers.size(), 12u);
  for (const auto& layer : model.layers) {
    EXPECT_EQ(layer.query.weight.size(), 384u * 384);
    EXPECT_EQ(layer.intermediate.out, 1536u);
    EXPECT_EQ(layer.output.in, 1536u);
    EXPECT_EQ(layer.output_norm.bias.size(), 384u);
  }
  // Layer norm scales were drawn around 1, the rest around 0.
  EXPECT_NEAR(model.layers[11].output_norm.weight[0], 1.0f, 0.1f);
  // The last element is checked because a read that stopped short would leave zeros at the end.
  EXPECT_NE(model.word_embeddings.back(), 0.0f);
}

// Both texts must give the same ids. Every carriage return at a line's end goes, even two in a
// row, while spaces stay part of the token. An empty line is a token with its own id, here 2, but
// a final line feed opens no further line, so both texts have five tokens.
TEST(Vocabulary, NumbersLinesAsTheyStand) {
  auto lf = parse_vocabulary("[UNK]\nhello\n\n trail \nlast");
  auto crlf = parse_vocabulary("[UNK]\r\nhello\r\r\n\r\n trail \r\nlast\n");
  ASSERT_TRUE(lf && crlf);
  EXPECT_EQ(lf->ids, crlf->ids);
  EXPECT_EQ(lf->find("hello"), 1);
  EXPECT_EQ(lf->find(""), 2);
  EXPECT_EQ(lf->find(" trail "), 3);
  EXPECT_EQ(lf->find("trail"), std::nullopt);
  EXPECT_EQ(lf->find("last"), 4);
  EXPECT_EQ(lf->ids.size(), 5u);
}

// Ids are line numbers from 0, so the second [UNK] replaces 0 with 2, and four lines leave three
// entries.
TEST(Vocabulary, GivesARepeatedTokenTheLaterId) {
  auto vocabulary = parse_vocabulary("[UNK]\n[CLS]\n[UNK]\n[SEP]\n");
  ASSERT_TRUE(vocabulary);
  EXPECT_EQ(vocabulary->find("[UNK]"), 2);
  EXPECT_EQ(vocabulary->ids.size(), 3u);
}

// The limit counts lines, not different tokens: 30,522 lines of "t" make one entry and still fill
// it, so the added "u" is one line too many.
TEST(Vocabulary, HoldsAsManyShortLinesAsTheTableHasRowsAndNoMore) {
  std::string text;
  for (int i = 0; i < 30'522; ++i) text += "t\n";
  EXPECT_TRUE(parse_vocabulary(text));
  EXPECT_EQ(parse_vocabulary(text + "u").error(), "the vocabulary has more than 30522 tokens");
}

}  // namespace
}  // namespace mor::embed
