// The WordPiece vocabulary file: one token a line, the id of a token being the
// zero-based number of its line.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "embed/sentence_model.h"

namespace mor::embed {

// Splits at line feeds; each line loses its line feed and then every carriage
// return at its end, nothing else. A last line without a line feed counts, the
// empty rest after a final line feed does not. A token seen twice keeps the
// later id. More lines than the embedding table has rows fail.
std::expected<Vocabulary, std::string> parse_vocabulary(std::string_view text);

// The file read whole and parsed; failures carry the load's error texts.
std::expected<Vocabulary, std::string> read_vocabulary(const std::filesystem::path& path);

}  // namespace mor::embed
