// The fixture of the Knowledge index tests: a vault with one notebook in
// Knowledge, notes made through the notebook operations, and stand-in models
// that remember what they were asked to embed or are told how to behave.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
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

// A stand-in model told per text how to behave: a call may wait (at most
// `wait`) until a call for another text has begun, or fail with a message.
// It counts the most calls under way at once.
class ScriptedEmbedder : public RecordingEmbedder {
 public:
  using RecordingEmbedder::RecordingEmbedder;

  struct Hold {
    std::string text;   // a call whose text holds this waits
    std::string until;  // until a call whose text holds this has begun
    std::chrono::milliseconds wait{5000};
  };
  std::vector<Hold> holds;
  std::function<std::optional<std::string>(const std::string& text)> failure = [](const std::string&) {
    return std::nullopt;
  };

  std::expected<std::vector<std::vector<float>>, std::string> embed_passages(
      const std::vector<std::string>& texts) const override {
    const std::string& text = texts.at(0);
    {
      std::unique_lock lock(mutex_);
      most_ = std::max(most_, ++under_way_);
      begun_.push_back(text);
      changed_.notify_all();
      for (const Hold& h : holds) {
        if (text.find(h.text) == std::string::npos) continue;
        bool met = changed_.wait_for(lock, h.wait, [&] { return begun(h.until); });
        if (met) met_.push_back(h.text);
      }
    }
    std::expected<std::vector<std::vector<float>>, std::string> out;
    if (auto message = failure(text)) {
      out = std::unexpected(*message);
    } else {
      out = RecordingEmbedder::embed_passages(texts);
    }
    std::lock_guard lock(mutex_);
    --under_way_;
    return out;
  }
  int most() const {
    std::lock_guard lock(mutex_);
    return most_;
  }
  // The holds whose other call came in time.
  std::vector<std::string> met() const {
    std::lock_guard lock(mutex_);
    return met_;
  }

 private:
  bool begun(const std::string& part) const {
    return std::ranges::any_of(begun_, [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int under_way_ = 0;
  mutable int most_ = 0;
  mutable std::vector<std::string> begun_;
  mutable std::vector<std::string> met_;
};

// `n` paragraphs of 900 letters, each a chunk of its own.
inline std::string paragraphs(int n, char letter) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += "\n\n";
    out += std::string(900, letter) + std::to_string(i);
  }
  return out;
}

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
