// The 12-layer sentence encoder: embeddings, then per layer self-attention of
// 12 heads and a GELU feed-forward block, each followed by a residual sum and
// a layer norm. The result is the final state of the first token ("[CLS]").
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "embed/parallelism.h"
#include "embed/product_workers.h"
#include "embed/sentence_model.h"

namespace mor::embed {

inline constexpr float kAttentionScale = 0.17677669f;  // 1 / sqrt(32)

// The 384 floats of "[CLS]" after the last layer, from at most the first 512
// ids. Fails only when an attention thread cannot start, or for an id the
// embedding table lacks or an empty list (tokenize gives neither). The helper
// threads are started once for the pass.
std::expected<std::vector<float>, std::string> encode(const SentenceModel& model, std::span<const int32_t> ids,
                                                      const Parallelism& parallelism = system_parallelism());
// The same on helpers the caller keeps between passes: `workers` is given
// the helpers the plan lacks, and is used by this encode alone while it runs.
std::expected<std::vector<float>, std::string> encode(const SentenceModel& model, std::span<const int32_t> ids,
                                                      const Parallelism& parallelism, ProductWorkers& workers);

// Normalises each row of HIDDEN_SIZE floats in place.
void layer_norm(std::span<float> rows, const LayerNorm& norm);

enum class Activation { none, gelu };

// rows × out floats: the bias, plus x times the weights (an accumulating product);
// with `gelu` each value t then becomes t × 0.5 × (1 + erf(t / √2)). The
// output columns are split over the product threads; a slice whose thread
// cannot start is done on the caller, with the same call and the same bits.
std::vector<float> linear(const Linear& layer, std::span<const float> x, size_t rows,
                          const Parallelism& parallelism = system_parallelism(),
                          Activation activation = Activation::none);

// The outputs of worker `worker`'s heads, head after head, each rows × head_size.
std::vector<float> attend_heads(std::span<const float> q, std::span<const float> k, std::span<const float> v,
                                unsigned worker, unsigned heads_per_worker, size_t head_size, size_t rows,
                                float scale);

}  // namespace mor::embed
