// The loaded search model: every weight in its own buffer, and the vocabulary.
// Once loaded it is never changed and is shared read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mor::embed {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Token text (exact bytes, case kept) to its id, the token's line number.
struct Vocabulary {
  std::unordered_map<std::string, int32_t, TextHash, std::equal_to<>> ids;

  std::optional<int32_t> find(std::string_view token) const {
    auto it = ids.find(token);
    if (it == ids.end()) return std::nullopt;
    return it->second;
  }
};

struct Linear {
  // `in` rows of `out` floats: the file's out × in, turned at load, so that a
  // product reads it untransposed (quicker for few rows).
  std::vector<float> weight;
  std::vector<float> bias;    // out floats
  size_t in = 0;
  size_t out = 0;
};

struct LayerNorm {
  std::vector<float> weight;  // the scale, one per hidden unit
  std::vector<float> bias;    // the shift
};

struct EncoderLayer {
  Linear query;
  Linear key;
  Linear value;
  Linear attention_output;
  LayerNorm attention_norm;
  Linear intermediate;
  Linear output;
  LayerNorm output_norm;
};

struct SentenceModel {
  std::vector<float> word_embeddings;        // VOCABULARY_SIZE × HIDDEN_SIZE
  std::vector<float> position_embeddings;    // POSITION_COUNT × HIDDEN_SIZE
  std::vector<float> token_type_embeddings;  // TOKEN_TYPE_COUNT × HIDDEN_SIZE
  LayerNorm embedding_norm;
  std::vector<EncoderLayer> layers;  // LAYER_COUNT, in file order
  Vocabulary vocabulary;
  int32_t cls_id = 0;
  int32_t sep_id = 0;
  int32_t unk_id = 0;
};

}  // namespace mor::embed
