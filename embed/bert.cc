#include "embed/bert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "embed/blas_library.h"
#include "embed/model_files.h"
#include "embed/product_workers.h"

namespace mor::embed {

namespace {

// Opened by encode before any product runs.
const BlasLibrary& blas() { return **open_blas_library(); }

// e^x for the softmax, where x <= 0: Cody-Waite reduction by ln 2 and a
// degree-6 polynomial, within 1 ulp of e^x on [-87, 0]. Written without
// branches or calls so that the loop over a row of scores vectorises.
[[gnu::always_inline]] inline float softmax_exp(float x) {
  x = x < -87.0f ? -87.0f : x;  // below this e^x is less than the least normal float
  const float n = (x * 1.44269504f + 12582912.0f) - 12582912.0f;  // round to nearest
  const float r = (x - n * 0.693359375f) - n * -2.12194440e-4f;
  float p = 1.9875691500e-4f;
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  p = p * r * r + r + 1.0f;
  const auto scale = std::bit_cast<float>((static_cast<int32_t>(n) + 127) << 23);
  return p * scale;
}

// erf for GELU: a rational function of odd degree 13 over even degree 8,
// within 5e-7 of erf on the whole line (±1 beyond ±4, where float erf is 1).
// Like softmax_exp it has no branches or calls, so a row's loop vectorises.
[[gnu::always_inline]] inline float gelu_erf(float x) {
  x = x < -4.0f ? -4.0f : (x > 4.0f ? 4.0f : x);
  const float x2 = x * x;
  float p = -2.72614225801306e-10f;
  p = p * x2 + 2.77068142495902e-08f;
  p = p * x2 + -2.10102402082508e-06f;
  p = p * x2 + -5.69250639462346e-05f;
  p = p * x2 + -7.34990630326855e-04f;
  p = p * x2 + -2.95459980854025e-03f;
  p = p * x2 + -1.60960333262415e-02f;
  float q = -1.45660718464996e-05f;
  q = q * x2 + -2.13374055278905e-04f;
  q = q * x2 + -1.68282697438203e-03f;
  q = q * x2 + -7.37332916720468e-03f;
  q = q * x2 + -1.42647390514189e-02f;
  return x * p / q;
}

[[gnu::always_inline]] inline float gelu(float t) { return t * 0.5f * (1.0f + gelu_erf(t * 0.70710678f)); }

// GELU's columns and the softmax's rows are also built for processors with
// 8-lane vectors and fused multiply-adds, and the build is chosen by asking the
// processor once. The compiler's target clones would choose while the program
// loads, before a sanitizer's runtime is ready, and crash it there.
#if defined(__x86_64__)
bool has_wide_vectors() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
#endif

// GELU over columns [first, last) of each row of `stride` floats.
[[gnu::always_inline]] inline void gelu_columns_in(float* out, size_t rows, size_t stride, size_t first, size_t last) {
  for (size_t r = 0; r < rows; ++r) {
    float* row = out + r * stride;
    for (size_t c = first; c < last; ++c) row[c] = gelu(row[c]);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) void gelu_columns_wide(float* out, size_t rows, size_t stride, size_t first,
                                                           size_t last) {
  gelu_columns_in(out, rows, stride, first, last);
}
#endif

void gelu_columns(float* out, size_t rows, size_t stride, size_t first, size_t last) {
#if defined(__x86_64__)
  if (has_wide_vectors()) return gelu_columns_wide(out, rows, stride, first, last);
#endif
  gelu_columns_in(out, rows, stride, first, last);
}

// Columns [first, last) of the product, bias already in `out`.
void product_columns(const Linear& layer, const float* x, size_t rows, float* out, size_t first, size_t last,
                     Activation activation) {
  if (first >= last) return;
  auto n = static_cast<blasint>(last - first);
  blas().sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<blasint>(rows), n,
              static_cast<blasint>(layer.in), 1.0f, x, static_cast<blasint>(layer.in), layer.weight.data() + first,
              static_cast<blasint>(layer.out), 1.0f, out + first, static_cast<blasint>(layer.out));
  if (activation == Activation::gelu) gelu_columns(out, rows, layer.out, first, last);
}

// One product of a layer's input: where it goes, and the residual added in.
struct Product {
  const Linear* layer;
  float* out;
  const float* residual = nullptr;
};

// Columns [first, last) of each row of `product.out`: the bias, plus the
// residual's when there is one.
void start_columns(const Product& product, size_t rows, size_t first, size_t last) {
  const Linear& layer = *product.layer;
  const float* bias = layer.bias.data();
  for (size_t r = 0; r < rows; ++r) {
    float* row = product.out + r * layer.out;
    if (product.residual) {
      const float* add = product.residual + r * layer.out;
      for (size_t c = first; c < last; ++c) row[c] = bias[c] + add[c];
    } else {
      std::copy(bias + first, bias + last, row + first);
    }
  }
}

// The accumulating products, each one's output columns split into slices by
// the work, all in one round of the helpers; each slice first writes its
// columns' bias, plus the residual's when there is one. Adding the residual
// before the product spares a pass over the rows after it, and writing it in
// the slice spreads that pass over the helpers too; one round for the
// products of the same input spares the waits between them.
void products_into(std::span<const Product> products, const float* x, size_t rows, const Parallelism& parallelism,
                   ProductWorkers& workers, Activation activation = Activation::none) {
  if (rows == 0) return;
  // The products of one round share their input, so they share its sizes too.
  const Linear& first = *products.front().layer;
  const unsigned slices = product_threads(parallelism.processors(), rows, first.in, first.out);
  workers.run(slices * static_cast<unsigned>(products.size()), [&](unsigned s) {
    const Product& product = products[s / slices];
    const size_t out = product.layer->out, width = (out + slices - 1) / slices, slice = s % slices;
    const size_t from = std::min(out, slice * width), to = std::min(out, (slice + 1) * width);
    start_columns(product, rows, from, to);
    product_columns(*product.layer, x, rows, product.out, from, to, activation);
  });
}

// One row of `rows` scores to their softmax, in place.
[[gnu::always_inline]] inline void softmax_row_in(float* s, size_t rows) {
  // The greatest score, found in 8 lanes (the max is the same in any
  // order); a score that is not a number is passed over.
  float lanes[8];
  std::fill_n(lanes, 8, std::numeric_limits<float>::lowest());
  size_t j = 0;
  for (; j + 8 <= rows; j += 8)
    for (size_t l = 0; l < 8; ++l) lanes[l] = s[j + l] > lanes[l] ? s[j + l] : lanes[l];
  float most = std::numeric_limits<float>::lowest();
  for (; j < rows; ++j) most = s[j] > most ? s[j] : most;
  for (float lane : lanes) most = lane > most ? lane : most;
  // e^(s − max) and its sum in eight lanes, added in a fixed order: the
  // same bits on every run, and a loop over the row that vectorises.
  float sums[8] = {};
  for (j = 0; j + 8 <= rows; j += 8) {
    for (size_t l = 0; l < 8; ++l) {
      const float e = softmax_exp(s[j + l] - most);
      s[j + l] = e;
      sums[l] += e;
    }
  }
  float total = 0;
  for (; j < rows; ++j) {
    s[j] = softmax_exp(s[j] - most);
    total += s[j];
  }
  for (float sum : sums) total += sum;
  const float inverse = 1.0f / total;
  for (j = 0; j < rows; ++j) s[j] *= inverse;
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) void softmax_row_wide(float* s, size_t rows) { softmax_row_in(s, rows); }
#endif

void softmax_row(float* s, size_t rows) {
#if defined(__x86_64__)
  if (has_wide_vectors()) return softmax_row_wide(s, rows);
#endif
  softmax_row_in(s, rows);
}

// Where head h's rows × head_size outputs go, and the floats between its rows.
struct HeadOutputs {
  float* first;
  size_t head_stride;
  size_t row_stride;
};

// Heads [first, first + heads): scores, softmax and the weighted sum of the
// value rows, into `outputs`. `weights` holds rows × rows floats.
void attend(const float* q, const float* k, const float* v, size_t first, size_t heads, size_t head_size,
            size_t rows, float scale, float* weights, HeadOutputs outputs) {
  const size_t width = HEAD_COUNT * head_size;
  auto n = static_cast<blasint>(rows);
  auto d = static_cast<blasint>(head_size);
  for (size_t h = 0; h < heads; ++h) {
    size_t column = (first + h) * head_size;
    // Scores of every query position against every key position.
    blas().sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, n, d, scale, q + column, static_cast<blasint>(width),
                 k + column, static_cast<blasint>(width), 0.0f, weights, n);
    for (size_t i = 0; i < rows; ++i) softmax_row(weights + i * rows, rows);
    blas().sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, d, n, 1.0f, weights, n, v + column,
                 static_cast<blasint>(width), 0.0f, outputs.first + h * outputs.head_stride,
                 static_cast<blasint>(outputs.row_stride));
  }
}

// Self-attention of one layer, heads side by side: each worker's slice of
// heads writes its columns of `context` (rows × HIDDEN_SIZE) in place.
void attention(const std::vector<float>& q, const std::vector<float>& k, const std::vector<float>& v, size_t rows,
               const Parallelism& parallelism, ProductWorkers& workers, std::vector<std::vector<float>>& weights,
               std::vector<float>& context) {
  unsigned slices = attention_workers(parallelism.processors(), rows);
  unsigned per_worker = heads_per_worker(slices);
  if (weights.size() < slices) weights.resize(slices);
  workers.run(slices, [&](unsigned t) {
    size_t first = size_t{t} * per_worker;
    size_t heads = first < HEAD_COUNT ? std::min<size_t>(per_worker, HEAD_COUNT - first) : 0;
    weights[t].resize(rows * rows);
    attend(q.data(), k.data(), v.data(), first, heads, HEAD_SIZE, rows, kAttentionScale, weights[t].data(),
           {context.data() + first * HEAD_SIZE, HEAD_SIZE, HIDDEN_SIZE});
  });
}

// The sum of a row's HIDDEN_SIZE floats in eight lanes, the lanes then added
// in a fixed order: the same bits on every run.
static_assert(HIDDEN_SIZE % 8 == 0);
float row_sum(const float* row) {
  float lanes[8] = {};
  for (size_t i = 0; i < HIDDEN_SIZE; i += 8)
    for (size_t l = 0; l < 8; ++l) lanes[l] += row[i + l];
  float sum = 0;
  for (float lane : lanes) sum += lane;
  return sum;
}

}  // namespace

void layer_norm(std::span<float> rows, const LayerNorm& norm) {
  float centred[HIDDEN_SIZE];
  for (size_t start = 0; start + HIDDEN_SIZE <= rows.size(); start += HIDDEN_SIZE) {
    float* row = rows.data() + start;
    float mean = row_sum(row) / HIDDEN_SIZE;
    for (size_t i = 0; i < HIDDEN_SIZE; ++i) centred[i] = (row[i] - mean) * (row[i] - mean);
    float variance = row_sum(centred) / HIDDEN_SIZE;
    float inverse = 1.0f / std::sqrt(variance + LAYER_NORM_EPSILON);
    for (size_t i = 0; i < HIDDEN_SIZE; ++i) row[i] = (row[i] - mean) * inverse * norm.weight[i] + norm.bias[i];
  }
}

std::vector<float> linear(const Linear& layer, std::span<const float> x, size_t rows,
                          const Parallelism& parallelism, Activation activation) {
  unsigned slices = product_threads(parallelism.processors(), rows, layer.in, layer.out);
  ProductWorkers workers(parallelism, slices - 1);
  std::vector<float> out(rows * layer.out);
  const Product product{&layer, out.data()};
  products_into({&product, 1}, x.data(), rows, parallelism, workers, activation);
  return out;
}

std::vector<float> attend_heads(std::span<const float> q, std::span<const float> k, std::span<const float> v,
                                unsigned worker, unsigned heads_per_worker, size_t head_size, size_t rows,
                                float scale) {
  size_t first = size_t{worker} * heads_per_worker;
  size_t heads = first < HEAD_COUNT ? std::min<size_t>(heads_per_worker, HEAD_COUNT - first) : 0;
  std::vector<float> out(heads * rows * head_size);
  std::vector<float> weights(rows * rows);
  attend(q.data(), k.data(), v.data(), first, heads, head_size, rows, scale, weights.data(),
         {out.data(), rows * head_size, head_size});
  return out;
}

std::expected<std::vector<float>, std::string> encode(const SentenceModel& model, std::span<const int32_t> ids,
                                                      const Parallelism& parallelism) {
  ProductWorkers workers(parallelism, 0);
  return encode(model, ids, parallelism, workers);
}

std::expected<std::vector<float>, std::string> encode(const SentenceModel& model, std::span<const int32_t> ids,
                                                      const Parallelism& parallelism, ProductWorkers& workers) {
  const size_t rows = std::min(ids.size(), POSITION_COUNT);
  if (rows == 0) return std::unexpected("there are no tokens to encode");
  if (auto library = open_blas_library(); !library) return std::unexpected(library.error());
  const size_t vocabulary_rows = model.word_embeddings.size() / HIDDEN_SIZE;
  std::vector<float> x(rows * HIDDEN_SIZE);
  for (size_t i = 0; i < rows; ++i) {
    if (ids[i] < 0 || static_cast<size_t>(ids[i]) >= vocabulary_rows)
      return std::unexpected("token id " + std::to_string(ids[i]) + " is outside the vocabulary");
    const float* word = model.word_embeddings.data() + static_cast<size_t>(ids[i]) * HIDDEN_SIZE;
    const float* position = model.position_embeddings.data() + i * HIDDEN_SIZE;
    const float* type = model.token_type_embeddings.data();
    float* row = x.data() + i * HIDDEN_SIZE;
    for (size_t c = 0; c < HIDDEN_SIZE; ++c) row[c] = word[c] + position[c] + type[c];
  }
  layer_norm(x, model.embedding_norm);

  // Every layer's states in the same buffers, allocated once per pass.
  std::vector<float> q(rows * HIDDEN_SIZE), k(q.size()), v(q.size()), context(q.size()), a(q.size());
  std::vector<float> h(rows * INTERMEDIATE_SIZE);
  std::vector<std::vector<float>> weights;
  // Attention's plan asks for the most threads: the caller is one of them.
  if (auto started = workers.reserve(attention_workers(parallelism.processors()) - 1); !started)
    return std::unexpected("cannot start an attention thread: " + started.error());
  auto linear = [&](const Linear& layer, const std::vector<float>& in, std::vector<float>& out,
                    const float* residual = nullptr, Activation activation = Activation::none) {
    const Product product{&layer, out.data(), residual};
    products_into({&product, 1}, in.data(), rows, parallelism, workers, activation);
  };
  for (const EncoderLayer& layer : model.layers) {
    const Product qkv[] = {{&layer.query, q.data()}, {&layer.key, k.data()}, {&layer.value, v.data()}};
    products_into(qkv, x.data(), rows, parallelism, workers);
    attention(q, k, v, rows, parallelism, workers, weights, context);
    linear(layer.attention_output, context, a, x.data());
    layer_norm(a, layer.attention_norm);
    linear(layer.intermediate, a, h, nullptr, Activation::gelu);
    linear(layer.output, h, x, a.data());
    layer_norm(x, layer.output_norm);
  }
  x.resize(HIDDEN_SIZE);
  return x;
}

}  // namespace mor::embed
