// Test material for the search model: a complete model folder of the real
// file sizes whose weights come from a seeded generator, exact-size
// vocabularies, and crafted weights files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "embed/sentence_model.h"

namespace mor::embed::testing {

// A private folder under MOR_TEST_TMP (or the system's), removed when it goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The words of the synthetic vocabulary after the special tokens: every ASCII
// punctuation mark, letter and digit, their "##" forms, and the tests' words.
const std::vector<std::string>& synthetic_words();

// `lines` then fillers that no text can match ("~" and a number, split off as
// punctuation), `line_count` lines and exactly `bytes` bytes in all.
std::string exact_size_vocabulary(const std::vector<std::string>& lines, size_t line_count, size_t bytes);

// The folder's vocabulary: "[PAD]", "[unused1]".."[unused99]", "[UNK]" (100),
// "[CLS]" (101), "[SEP]" (102), "[MASK]" (103), then synthetic_words(), filled
// to the real file's 30,522 lines and 231,508 bytes.
std::string synthetic_vocabulary_text();

// 8-byte little-endian length, the header, the data.
std::string weights_file_bytes(std::string_view header, std::string_view data);

// Writes `contents` to `path`, then extends the file with zero bytes to
// `size` (when larger), without writing them.
void write_file(const std::filesystem::path& path, std::string_view contents, uint64_t size = 0);

// A complete folder: a 743-byte configuration, the synthetic vocabulary, and
// every tensor the encoder needs (plus an ignored pooler) drawn from `seed`,
// the header padded with spaces to the real weights file's size.
void write_synthetic_model(const std::filesystem::path& folder, uint64_t seed);

// One folder written by write_synthetic_model for the whole process, and its
// model loaded once.
const std::filesystem::path& shared_synthetic_folder();
std::shared_ptr<const SentenceModel> shared_synthetic_model();

}  // namespace mor::embed::testing
