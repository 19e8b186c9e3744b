/*
 * Builds the in-memory model from a folder, first the vocabulary and its special ids, then the
 * weights tensor by tensor. Small fetch helpers each ask for one tensor by name and exact shape,
 * and larger ones combine them into dense weights, norms and whole layers. Errors are passed up
 * unchanged, so the caller sees the text of the step that failed. The tensors end up in vectors of
 * the model's own.
 */
#include "embed/load_model.h"

#include <array>

#include "embed/model_files.h"
#include "embed/safetensors.h"
#include "embed/vocabulary.h"

namespace mor::embed {

namespace {

std::expected<std::vector<float>, std::string> fetch(const TensorTable& table, const std::string& name,
                                                     std::initializer_list<uint64_t> shape) {
  // The span only views the caller's braced list, which lives until the end of the call
  // expression.
  return tensor(table, name, std::span<const uint64_t>(shape.begin(), shape.size()));
}

// The file stores a weight as [out, in], one row per output; the result is stored as [in, out],
// one row per input. Code that reads Linear::weight must use that second layout.
std::expected<Linear, std::string> fetch_linear(const TensorTable& table, const std::string& name, size_t in,
                                                size_t out) {
  Linear linear{.in = in, .out = out};
  auto weight = fetch(table, name + ".weight", {out, in});
  if (!weight) return std::unexpected(weight.error());
  auto bias = fetch(table, name + ".bias", {out});
  if (!bias) return std::unexpected(bias.error());
  linear.weight.resize(weight->size());
  // Transposes while copying. With in = 384 and out = 1536, the weight of output 1 and input 2
  // moves from index 1 * 384 + 2 = 386 to 2 * 1536 + 1 = 3073. The attention weights are square,
  // so a mistake in this order would pass every size check and only give wrong numbers.
  for (size_t o = 0; o < out; ++o)
    for (size_t i = 0; i < in; ++i) linear.weight[i * out + o] = (*weight)[o * in + i];
  linear.bias = std::move(*bias);
  return linear;
}

std::expected<LayerNorm, std::string> fetch_layer_norm(const TensorTable& table, const std::string& name) {
  auto weight = fetch(table, name + ".weight", {HIDDEN_SIZE});
  if (!weight) return std::unexpected(weight.error());
  auto bias = fetch(table, name + ".bias", {HIDDEN_SIZE});
  if (!bias) return std::unexpected(bias.error());
  return LayerNorm{std::move(*weight), std::move(*bias)};
}

// Tensor names are put together in three parts: for i = 3 the query weight is "encoder.layer.3." +
// "attention.self.query" + ".weight".
std::expected<EncoderLayer, std::string> fetch_layer(const TensorTable& table, size_t i) {
  const std::string prefix = "encoder.layer." + std::to_string(i) + ".";
  EncoderLayer layer;
  // In the order of the layer's fields; the first failure stops the fetch.
  std::array<std::pair<Linear*, const char*>, 4> attention{{{&layer.query, "attention.self.query"},
                                                            {&layer.key, "attention.self.key"},
                                                            {&layer.value, "attention.self.value"},
                                                            {&layer.attention_output, "attention.output.dense"}}};
  // The pairs point into the local layer, so each result is moved straight into its field. All
  // four are square, which is why one loop can serve them.
  for (auto [field, name] : attention) {
    auto linear = fetch_linear(table, prefix + name, HIDDEN_SIZE, HIDDEN_SIZE);
    if (!linear) return std::unexpected(linear.error());
    *field = std::move(*linear);
  }
  auto attention_norm = fetch_layer_norm(table, prefix + "attention.output.LayerNorm");
  if (!attention_norm) return std::unexpected(attention_norm.error());
  layer.attention_norm = std::move(*attention_norm);
  // The feed-forward pair widens each position from 384 to 1536 values and then narrows it back,
  // so the second fetch swaps the two sizes.
  auto intermediate = fetch_linear(table, prefix + "intermediate.dense", HIDDEN_SIZE, INTERMEDIATE_SIZE);
  if (!intermediate) return std::unexpected(intermediate.error());
  layer.intermediate = std::move(*intermediate);
  auto output = fetch_linear(table, prefix + "output.dense", INTERMEDIATE_SIZE, HIDDEN_SIZE);
  if (!output) return std::unexpected(output.error());
  layer.output = std::move(*output);
  auto output_norm = fetch_layer_norm(table, prefix + "output.LayerNorm");
  if (!output_norm) return std::unexpected(output_norm.error());
  layer.output_norm = std::move(*output_norm);
  return layer;
}

}  // namespace

std::expected<SentenceModel, std::string> load_model(const std::filesystem::path& folder) {
  // Comes first because it reads only metadata: a half-downloaded folder is refused before any
  // large read.
  if (!model_files_complete(folder)) return std::unexpected("the search model is not complete in its folder");

  SentenceModel model;
  auto vocabulary = read_vocabulary(folder / "vocab.txt");
  if (!vocabulary) return std::unexpected(vocabulary.error());
  model.vocabulary = std::move(*vocabulary);
  // Needs the vocabulary already moved into the model. The ids are looked up and not assumed, so a
  // vocabulary with these tokens on other lines still loads.
  for (auto [token, id] : {std::pair{"[CLS]", &model.cls_id}, {"[SEP]", &model.sep_id}, {"[UNK]", &model.unk_id}}) {
    auto found = model.vocabulary.find(token);
    if (!found) return std::unexpected(std::string("the vocabulary lacks ") + token);
    *id = *found;
  }

  // Opened only after the vocabulary has passed, so when both files are bad the vocabulary's error
  // is the one reported.
  auto table = TensorTable::open(folder / "model.safetensors");
  if (!table) return std::unexpected(table.error());
  // One row per vocabulary id: the row count is the same 30522 that limits the vocabulary's lines,
  // so each id has a row.
  auto word = fetch(*table, "embeddings.word_embeddings.weight", {VOCABULARY_SIZE, HIDDEN_SIZE});
  if (!word) return std::unexpected(word.error());
  model.word_embeddings = std::move(*word);
  auto position = fetch(*table, "embeddings.position_embeddings.weight", {POSITION_COUNT, HIDDEN_SIZE});
  if (!position) return std::unexpected(position.error());
  model.position_embeddings = std::move(*position);
  auto token_type = fetch(*table, "embeddings.token_type_embeddings.weight", {TOKEN_TYPE_COUNT, HIDDEN_SIZE});
  if (!token_type) return std::unexpected(token_type.error());
  model.token_type_embeddings = std::move(*token_type);
  auto norm = fetch_layer_norm(*table, "embeddings.LayerNorm");
  if (!norm) return std::unexpected(norm.error());
  model.embedding_norm = std::move(*norm);
  // Each layer holds several large vectors; reserving avoids regrowing the list as they are moved
  // in.
  model.layers.reserve(LAYER_COUNT);
  for (size_t i = 0; i < LAYER_COUNT; ++i) {
    auto layer = fetch_layer(*table, i);
    if (!layer) return std::unexpected(layer.error());
    model.layers.push_back(std::move(*layer));
  }
  return model;
}

}  // namespace mor::embed
