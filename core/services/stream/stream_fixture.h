// Streams written straight into a fresh vault: thoughts at chosen times, links
// between them, notebooks; and the readings the stream tests compare.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/services/stream/stream_page.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

// Base for tests that read a stream back. The helpers paste their arguments between single quotes
// in SQL, so ids, kinds and states must not contain one.
class StreamTest : public VaultTest {
 protected:
  void SetUp() override {
    // The base runs first because db() is used right after it.
    VaultTest::SetUp();
    must_exec(db(), "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES "
                    "('c1', 'Garden', 1, 1, 1), ('c2', 'Kitchen', 1, 1, 1)");
  }
  // A thought of the context at `at`; kind and state as given, beneath `parent` when named.
  void thought(std::string_view id, int64_t at, std::string_view parent = "", std::string_view kind = "thought",
               std::string_view state = "open", std::string_view context = "c1") {
    // resolved_at follows the state: NULL while open, 1 for anything else. An empty parent becomes
    // NULL, which leaves the thought at the top.
    must_exec(db(), "INSERT INTO entries(id, context_id, kind, body, state, resolved_at, created_at, updated_at, "
                    "parent_id) VALUES ('" + std::string(id) + "', '" + std::string(context) + "', '" +
                        std::string(kind) + "', 'text of " + std::string(id) + "', '" + std::string(state) + "', " +
                        (state == "open" ? "NULL" : "1") + ", " + std::to_string(at) + ", " + std::to_string(at) +
                        ", " + (parent.empty() ? "NULL" : "'" + std::string(parent) + "'") + ")");
  }
  void link(std::string_view id, std::string_view from, std::string_view relation, std::string_view to,
            int64_t at = 1) {
    // Neither end is looked up here, so a test can link to a removed thought or to an id that has
    // no row.
    must_exec(db(), "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
                    "VALUES ('" + std::string(id) + "', 'entry', '" + std::string(from) + "', 'entry', '" +
                        std::string(to) + "', '" + std::string(relation) + "', " + std::to_string(at) + ", 1)");
  }
  // The link runs from the answer to the question and keeps link()'s default time of 1 whatever
  // `at` is, so it sorts before links given later times.
  void answer(std::string_view id, int64_t at, std::string_view question) {
    thought(id, at);
    link("ans-" + std::string(id), id, "answers", question);
  }
  void notebook(std::string_view id, std::string_view thought_id, int64_t at = 1) {
    // A second call with the same id leaves the notebook as first written, its `at` included, and
    // only adds another thought to it.
    must_exec(db(), "INSERT OR IGNORE INTO explorations(id, title, created_at, updated_at) VALUES ('" + std::string(id) +
                        "', 'Book " + std::string(id) + "', " + std::to_string(at) + ", 1)");
    must_exec(db(), "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) "
                    "VALUES ('" + std::string(id) + "-" + std::string(thought_id) + "', '" + std::string(id) + "', '" +
                        std::string(thought_id) + "', 1, 1)");
  }
  void remove(std::string_view table, std::string_view id) {
    // A soft delete: the row stays, and children and links go on pointing at it.
    must_exec(db(), "UPDATE " + std::string(table) + " SET deleted_at = 9 WHERE id = '" + std::string(id) + "'");
  }

  Result<StreamPage> page(StreamQuery q) {
    if (q.context_id.empty()) q.context_id = "c1";
    return stream_page(vault_, q);
  }
  // The ids of a page's thoughts, and its two flags: "a b c <older|-> <newer|->".
  std::string shown(StreamQuery q) {
    auto p = page(std::move(q));
    if (!p) return "error: " + p.error().display();
    std::string out;
    // Each id brings its own trailing space, so an empty page reads "- newer" with nothing before
    // the flags.
    for (const Entry& e : p->entries) out += e.id + " ";
    return out + (p->older ? "older" : "-") + " " + (p->newer ? "newer" : "-");
  }
};

}  // namespace mor::testing
