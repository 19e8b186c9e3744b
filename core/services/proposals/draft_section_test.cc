/*
 * Writes sections into a test vault and reads the rows back with SQL, to pin both what
 * insert_draft_section accepts and what the database refuses afterwards. The fixture supplies a
 * running generation, a notebook and one note; the two builders give a valid create and a valid
 * replace, which the tests then bend. Each insert or later change runs in a write of its own, so a
 * refused one leaves the earlier rows in place.
 */
#include "core/services/proposals/draft_section.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

class DraftSectionRows : public testing::VaultTest {
 protected:
  // The base set-up comes first because the inserts need an open database. Rows go in with the one
  // they refer to ahead of them: the notebook nb1 before its note.
  void SetUp() override {
    VaultTest::SetUp();
    add_plan_and_shelved_contexts();
    must_exec(db(), R"(
      INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, created_at, updated_at)
        VALUES ('g1', 'c1', 'ai:flat@1', '{}', 'running', 'anthropic', 1, 1);
      INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb1', 'Launch notes', 1, 1);
      INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at)
        VALUES ('note1', 'nb1', 'Risks', 'Supplier is late.', 0, 1, 1);
    )");
  }

  // The smallest valid create: notebook, target, parents and base stay unset, and no sources or
  // findings are given.
  static DraftSection new_note(std::string id) {
    DraftSection s;
    s.id = std::move(id);
    s.generation_id = "g1";
    s.op = "create";
    s.title = "Timeline";
    s.body = "Ship in May.";
    return s;
  }
  // Starts from new_note and adds what a replace must have. The base hash "h" matches no real
  // text, which is enough here because the insert checks that a hash is present, not that it fits
  // the note.
  static DraftSection replacing(std::string id) {
    DraftSection s = new_note(std::move(id));
    s.exploration_id = "nb1";
    s.op = "replace";
    s.target_note_id = "note1";
    s.base_rev = 1;
    s.base_hash = "h";
    return s;
  }

  // The vault passed as `as` decides which actor the row records, so a test can write as the
  // assistant or as the vault's own user.
  Status insert(const DraftSection& section, const Vault& as) {
    return write_tx(as, [&](WriteTx& tx) { return insert_draft_section(tx, section); });
  }
  // One statement in a write of its own, as a later writer would make it.
  Status change(const std::string& sql) {
    return write_tx(vault_, [&](WriteTx& tx) { return tx.conn.exec(sql); });
  }
};

TEST_F(DraftSectionRows, ASectionIsWrittenPendingWithTheWritesTimeAndActor) {
  ASSERT_TRUE(insert(new_note("s1"), assistant()));
  // In SQL, joining a NULL with || makes the whole result NULL, so the unset columns are read
  // through IS NULL. The final 111 is those three answers side by side: no base rev, no base hash,
  // no target note. The 1 before it is rev, which the insert does not set and the table supplies.
  EXPECT_EQ(text("SELECT status || '|' || created_at || '|' || updated_at || '|' || origin_kind || '|' || "
                 "origin_identity || '|' || sources || '|' || findings || '|' || included || '|' || rev || '|' || "
                 "(base_rev IS NULL) || (base_hash IS NULL) || (target_note_id IS NULL) "
                 "FROM exploration_note_proposals WHERE id = 's1'"),
            "pending|50000|50000|assistant|Quillmate|[]|[]|1|1|111");
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log"), 0) << "a section has no change-log row of its own";
}

// Each case starts from the same valid replace and changes as little as it can, so a refusal comes
// from that one change. The accepted create keeps its target note and drops just the base.
TEST_F(DraftSectionRows, OnlyRowsOfASoundShapeAreWritten) {
  struct Case {
    const char* what;
    std::function<void(DraftSection&)> shape;
    bool written;
  };
  const Case cases[] = {
      {"a replace with its target and base", [](DraftSection&) {}, true},
      {"a replace without its target", [](DraftSection& s) { s.target_note_id.reset(); }, false},
      {"a replace without its base rev", [](DraftSection& s) { s.base_rev.reset(); }, false},
      {"a replace without its base hash", [](DraftSection& s) { s.base_hash.reset(); }, false},
      {"a create beside a user's note", [](DraftSection& s) {
         s.op = "create";
         s.base_rev.reset();
         s.base_hash.reset();
       },
       true},
      {"a create with a base rev", [](DraftSection& s) {
         s.op = "create";
         s.base_hash.reset();
       }, false},
      {"a create with a base hash", [](DraftSection& s) {
         s.op = "create";
         s.base_rev.reset();
       }, false},
      {"an op of no meaning", [](DraftSection& s) { s.op = "merge"; }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh id for each case, s1 to s8, lets the count below tell whether this very section was
    // written.
    DraftSection section = replacing("s" + std::to_string(++n));
    c.shape(section);
    auto done = insert(section, vault_);
    EXPECT_EQ(done.has_value(), c.written) << c.what;
    // The error may be read only when the insert failed; a successful result holds none.
    if (!done) {
      EXPECT_EQ(done.error().kind(), ErrorKind::Invalid) << c.what;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM exploration_note_proposals WHERE id = '" + section.id + "'"),
              c.written ? 1 : 0)
        << c.what;
  }
  // s1 is the unchanged replace from the first case, so its target and base must be stored as
  // given.
  EXPECT_EQ(text("SELECT op || '|' || target_note_id || '|' || base_rev || '|' || base_hash "
                 "FROM exploration_note_proposals WHERE id = 's1'"),
            "replace|note1|1|h");
}

// The cases run in order on the same two rows and build on each other. s1 stays pending
// throughout, so its proposed values are refused but the user's edit is let through. s2 is
// accepted by one case, and the cases after it show that the same kind of edit, and even a return
// to pending, is then refused.
TEST_F(DraftSectionRows, WhatWasProposedNeverChangesAndADecidedRowNotAtAll) {
  ASSERT_TRUE(insert(replacing("s1"), vault_));
  ASSERT_TRUE(insert(new_note("s2"), vault_));
  constexpr const char* kProposed = "what was proposed is never changed";
  constexpr const char* kDecided = "a decided proposal is never changed";
  struct Case {
    std::string sql;
    const char* refusal;  // none: allowed
  };
  const Case cases[] = {
      {"UPDATE exploration_note_proposals SET title = 'Other' WHERE id = 's1'", kProposed},
      {"UPDATE exploration_note_proposals SET body = 'Other' WHERE id = 's1'", kProposed},
      {"UPDATE exploration_note_proposals SET sources = '[]' WHERE id = 's1'", kProposed},
      {"UPDATE exploration_note_proposals SET findings = '[]' WHERE id = 's1'", kProposed},
      {"UPDATE exploration_note_proposals SET position = 3 WHERE id = 's1'", kProposed},
      {"UPDATE exploration_note_proposals SET op = 'create' WHERE id = 's1'", kProposed},
      {"UPDATE exploration_note_proposals SET base_hash = 'x' WHERE id = 's1'", kProposed},
      {"UPDATE exploration_note_proposals SET origin_kind = 'assistant' WHERE id = 's1'",
       "who created something is never changed"},
      {"DELETE FROM exploration_note_proposals WHERE id = 's1'", "what was proposed is never deleted"},
      {"UPDATE exploration_note_proposals SET edited_body = 'Mine', included = 0, updated_at = 7, rev = rev + 1 "
       "WHERE id = 's1'",
       nullptr},
      {"UPDATE exploration_note_proposals SET status = 'accepted', decided_at = 8 WHERE id = 's2'", nullptr},
      {"UPDATE exploration_note_proposals SET edited_body = 'Later' WHERE id = 's2'", kDecided},
      {"UPDATE exploration_note_proposals SET included = 0 WHERE id = 's2'", kDecided},
      {"UPDATE exploration_note_proposals SET status = 'pending' WHERE id = 's2'", kDecided},
  };
  for (const Case& c : cases) {
    auto done = change(c.sql);
    if (!c.refusal) {
      // The streamed message is evaluated only when the expectation fails, so error() is not
      // called on a success.
      EXPECT_TRUE(done) << c.sql << ": " << done.error().display();
      continue;
    }
    ASSERT_FALSE(done) << c.sql;
    // The kind is Db, not Invalid: these rules are kept by the database itself and hold for any
    // SQL, not just for insert_draft_section.
    EXPECT_EQ(done.error().kind(), ErrorKind::Db) << c.sql;
    EXPECT_NE(done.error().text().find(c.refusal), std::string::npos) << c.sql << ": " << done.error().text();
  }
  // rev is 2 because it starts at 1 and the one allowed update added 1; the refused statements
  // left no trace, so title, body and position are still those of the insert.
  EXPECT_EQ(text("SELECT title || '|' || body || '|' || position || '|' || edited_body || '|' || included || '|' || rev "
                 "FROM exploration_note_proposals WHERE id = 's1'"),
            "Timeline|Ship in May.|0|Mine|0|2");
  // The 11 is two answers side by side: edited_body is still NULL and included is still 1, so
  // neither refused edit reached the row.
  EXPECT_EQ(text("SELECT status || '|' || (edited_body IS NULL) || included FROM exploration_note_proposals "
                 "WHERE id = 's2'"),
            "accepted|11");
}

// The insert succeeds inside the write and the update after it is refused. The error makes
// write_tx undo both, so a caller that writes several rows in one write never leaves half a draft
// behind.
TEST_F(DraftSectionRows, AWriteThatFailsAfterASectionLeavesNoSection) {
  auto done = write_tx(vault_, [&](WriteTx& tx) -> Status {
    MOR_TRY(insert_draft_section(tx, new_note("s1")));
    return tx.conn.exec("UPDATE exploration_note_proposals SET body = 'x' WHERE id = 's1'");
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind(), ErrorKind::Db);
  EXPECT_EQ(count("SELECT COUNT(*) FROM exploration_note_proposals"), 0);
}

// The stored text must equal what the JSON helpers give, and SQLite's own JSON functions must be
// able to read it, escapes included. No query needs a WHERE, since the table holds this one row.
TEST_F(DraftSectionRows, FindingsAndSourcesReadBackInOrderAsValidJson) {
  DraftSection section = new_note("s1");
  section.findings = {finding("unknown_note", finding_text::kUnknownNoteInUpdatedNotebook),
                      finding_owned("untraced", "a \"quoted\" \\ word\nand a second line")};
  section.sources = {ProposalSource{"t2", "entry", "e2", 4, {"c1"}},
                     ProposalSource{"n1", "exploration_note", "note1", 1, {"c1", "c-old"}}};
  ASSERT_TRUE(insert(section, vault_));
  EXPECT_EQ(text("SELECT findings FROM exploration_note_proposals"), findings_json(section.findings));
  EXPECT_EQ(text("SELECT sources FROM exploration_note_proposals"), sources_json(section.sources));
  EXPECT_EQ(text("SELECT group_concat(json_extract(value, '$.kind'), ',') FROM exploration_note_proposals, "
                 "json_each(findings)"),
            "unknown_note,untraced");
  EXPECT_EQ(text("SELECT json_extract(findings, '$[1].message') FROM exploration_note_proposals"),
            "a \"quoted\" \\ word\nand a second line");
  // Each source is shown as tag, rev and number of contexts: n1 has rev 1 and two contexts, hence
  // n1:1:2.
  EXPECT_EQ(text("SELECT group_concat(json_extract(value, '$.tag') || ':' || json_extract(value, '$.rev') || ':' || "
                 "json_array_length(value, '$.contexts'), ',') FROM exploration_note_proposals, json_each(sources)"),
            "t2:4:1,n1:1:2");
}

}  // namespace
}  // namespace mor
