// Notebooks in Knowledge with notes and stored chunk vectors written straight
// into a fresh vault, for the tests of Knowledge search and its hits.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/services/knowledge_search/query_knowledge.h"
#include "core/vault/embedder_slot.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class KnowledgeTest : public VaultTest {
 protected:
  static constexpr std::string_view kModel = "test/model@1";

  void notebook(std::string_view id, std::string_view title, bool in_knowledge = true) {
    auto stmt = db().prepare("INSERT INTO explorations(id, title, destination, created_at, updated_at) "
                             "VALUES (?1, ?2, ?3, 1, 7)");
    ASSERT_TRUE(stmt);
    stmt->bind(1, id).bind(2, title);
    if (in_knowledge) stmt->bind(3, "knowledge");
    ASSERT_TRUE(stmt->run());
  }
  void note(std::string_view id, std::string_view notebook_id, std::string_view title, std::string_view body) {
    auto stmt = db().prepare("INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, "
                             "updated_at) VALUES (?1, ?2, ?3, ?4, (SELECT count(*) FROM exploration_notes), 1, 9)");
    ASSERT_TRUE(stmt);
    stmt->bind(1, id).bind(2, notebook_id).bind(3, title).bind(4, body);
    auto ran = stmt->run();
    ASSERT_TRUE(ran) << ran.error().display();
  }
  // One stored chunk; revisions default to the live ones, dims to the floats given.
  void vector(std::string_view note_id, int64_t ordinal, const std::vector<float>& floats,
              std::string_view model = kModel, int64_t dims = -1, int64_t rev_shift = 0, int64_t notebook_rev_shift = 0) {
    std::vector<unsigned char> bytes(floats.size() * 4);
    std::memcpy(bytes.data(), floats.data(), bytes.size());  // this machine is little-endian
    raw_vector(note_id, ordinal, bytes, model, dims < 0 ? static_cast<int64_t>(floats.size()) : dims, rev_shift,
               notebook_rev_shift);
  }
  void raw_vector(std::string_view note_id, int64_t ordinal, const std::vector<unsigned char>& bytes,
                  std::string_view model, int64_t dims, int64_t rev_shift = 0, int64_t notebook_rev_shift = 0) {
    auto stmt = db().prepare(
        "INSERT INTO knowledge_chunks(note_id, ordinal, notebook_id, note_rev, notebook_rev, text_hash, model_id, "
        "dims, vector, embedded_at) SELECT n.id, ?2, n.exploration_id, n.rev + ?5, x.rev + ?6, 'h', ?3, ?4, ?7, 1 "
        "FROM exploration_notes n JOIN explorations x ON x.id = n.exploration_id WHERE n.id = ?1");
    ASSERT_TRUE(stmt);
    stmt->bind(1, note_id).bind(2, ordinal).bind(3, model).bind(4, dims).bind(5, rev_shift).bind(6, notebook_rev_shift);
    static const unsigned char kNone = 0;  // a zero-length blob still needs a pointer, or it binds NULL
    stmt->bind_blob(7, bytes.empty() ? &kNone : bytes.data(), bytes.size());
    auto ran = stmt->run();
    ASSERT_TRUE(ran) << ran.error().display();
    ASSERT_EQ(db().changes(), 1) << note_id;
  }

  // A query vector along the first axis: a stored vector scores its first float.
  static QueryVector along_first_axis(size_t dims = 4, float threshold = 0.5f) {
    QueryVector q{std::string(kModel), std::vector<float>(dims, 0.0f), threshold};
    q.vector[0] = 1.0f;
    return q;
  }
  static std::vector<float> scoring(float score, size_t dims = 4) {
    std::vector<float> v(dims, 0.0f);
    v[0] = score;
    if (dims > 1) v[1] = 0.25f;  // off the query's axis, so it adds nothing
    return v;
  }

  std::vector<KnowledgeCandidate> query(std::string_view text, const std::optional<QueryVector>& q = std::nullopt,
                                        size_t limit = 50, const NoteVisible& visible = everything) {
    auto r = query_knowledge(db(), text, q, limit, visible);
    EXPECT_TRUE(r) << r.error().display();
    // The chunk matrix held in memory gives the same candidates as the statement.
    EmbedderSlot vectors;
    auto held = query_knowledge(db(), text, q, limit, visible, &vectors);
    EXPECT_TRUE(held) << held.error().display();
    if (r && held) EXPECT_EQ(described(*held), described(*r));
    return r ? std::move(*r) : std::vector<KnowledgeCandidate>{};
  }
  // Every field of every candidate, the score's bits included.
  static std::string described(const std::vector<KnowledgeCandidate>& found) {
    std::string out;
    for (const KnowledgeCandidate& c : found) {
      uint64_t bits = 0;
      std::memcpy(&bits, &c.score, sizeof bits);
      out += c.notebook_id + "/" + c.note_id.value_or("-") + " chunk " +
             (c.chunk ? std::to_string(*c.chunk) : "-") + " " + c.excerpt.value_or("-") + " " + std::to_string(bits) +
             (c.keyword ? " words" : "") + (c.semantic ? " meaning" : "") + "\n";
    }
    return out;
  }
  // The candidates as "note" ids, or "#notebook" for a title entry, in order.
  static std::string order(const std::vector<KnowledgeCandidate>& found) {
    std::string out;
    for (const KnowledgeCandidate& c : found) out += (out.empty() ? "" : " ") + (c.note_id ? *c.note_id : "#" + c.notebook_id);
    return out;
  }

  static inline const NoteVisible everything = [](std::string_view, std::optional<std::string_view>) { return true; };
};

}  // namespace mor::testing
