// The one interface through which the program uses the local sentence
// encoder. A loaded model is read-only and shared; calls may come from several
// threads at once.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace mor::embed {

class Embedder {
 public:
  virtual ~Embedder() = default;
  // The model and its pinned revision, e.g. "BAAI/bge-small-en-v1.5@5c38ec7".
  virtual std::string model_id() const = 0;
  virtual size_t dimension() const = 0;
  // One unit vector per text, in order, or an error text.
  virtual std::expected<std::vector<std::vector<float>>, std::string> embed_passages(
      const std::vector<std::string>& texts) const = 0;
  // The text's unit vector as a search query, or an error text.
  virtual std::expected<std::vector<float>, std::string> embed_query_text(std::string_view text) const = 0;
  // The least dot product with a passage that counts as a match by meaning.
  virtual float match_threshold() const = 0;
};

}  // namespace mor::embed
