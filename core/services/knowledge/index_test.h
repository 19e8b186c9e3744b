// The fixture of the Knowledge index tests: a vault with one notebook in
// Knowledge, notes made through the notebook operations, and a stand-in model
// that remembers what it was asked to embed.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/services/notebooks/notebook_operations.h"
#include "core/testing/test_embedder.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class RecordingEmbedder : public TestEmbedder {
 public:
  explicit RecordingEmbedder(std::string id = "test/embedder@0000000", size_t dimension = 8)
      : TestEmbedder(dimension), id_(std::move(id)) {}
  std::string model_id() const override { return id_; }
  std::expected<std::vector<std::vector<float>>, std::string> embed_passages(
      const std::vector<std::string>& texts) const override {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(texts);
    }
    auto out = TestEmbedder::embed_passages(texts);
    if (out && short_vectors) {
      for (auto& v : *out) v.resize(dimension() - 1);
    }
    return out;
  }
  // Every call's texts, in order, and forgets them.
  std::vector<std::vector<std::string>> take_calls() const {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }
  size_t embedded_texts() const {
    size_t n = 0;
    for (const auto& c : take_calls()) n += c.size();
    return n;
  }

  bool short_vectors = false;  // one float short of the dimension

 private:
  std::string id_;
  mutable std::mutex mutex_;
  mutable std::vector<std::vector<std::string>> calls_;
};

class KnowledgeIndexFixture : public VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    notebook_ = must(create_notebook(vault_, std::nullopt));
    must(rename_notebook(vault_, notebook_, "Plans", std::nullopt));
  }

  template <class T>
  T must(Result<T> r) {
    EXPECT_TRUE(r) << r.error().display();
    return r ? std::move(*r) : T{};
  }
  void must(Status s) { EXPECT_TRUE(s) << s.error().display(); }

  // A new note at time `at`, its title and text as given; gives its id.
  std::string note(std::string_view title, std::string_view body, int64_t at = kNow, const std::string& notebook = {}) {
    vault_.shared->clock_override = at;
    Note n = must(add_note(vault_, notebook.empty() ? notebook_ : notebook, std::nullopt, title));
    if (!body.empty()) edit(n.id, std::nullopt, std::string(body));
    vault_.shared->clock_override = kNow;
    return n.id;
  }
  void edit(const std::string& id, std::optional<std::string> title, std::optional<std::string> body) {
    must(save_note(vault_, id, NotePatch{std::move(title), std::move(body), std::nullopt}, true));
  }
  int64_t rows(std::string_view where = "1") {
    return count("SELECT count(*) FROM knowledge_chunks WHERE " + std::string(where));
  }
  std::string ordinals(const std::string& note_id) {
    return text("SELECT coalesce(group_concat(ordinal, ','), '') FROM (SELECT ordinal FROM knowledge_chunks "
                "WHERE note_id = '" + note_id + "' ORDER BY ordinal)");
  }

  std::string notebook_;
};

}  // namespace mor::testing
