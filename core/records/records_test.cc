/*
 * Checks the record helpers against literal input: titles made from Markdown, actor and finish
 * words read from rows, the field maps kept for revisions, and the binding of an empty view. The
 * row tests need no tables, because a SELECT of constants in a memory database supplies the
 * columns, and step must run before a mapper reads them.
 */
#include <gtest/gtest.h>

#include "core/records/context.h"
#include "core/records/entry.h"
#include "core/records/notebook_title.h"
#include "core/records/row_readers.h"

namespace mor {
namespace {

// Each call opens a separate, empty database that lasts as long as the returned connection, so
// tests share no rows.
sql::Connection memory_db() {
  auto conn = sql::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(conn);
  return std::move(*conn);
}

TEST(TitleFromThought, CleansMarkdownOffTheFirstLineWithContent) {
  struct Case {
    std::string text, title;
  };
  // "~~~~" counts as a fence line and is skipped. "***" loses one "**", and the "*" left over has
  // no letter or digit. "#>#> ## nested" takes two rounds, since the space stops the first run of
  // marks.
  const Case cases[] = {
      {"# Heading", "Heading"},
      {"> - [ ] **Buy** `milk`", "Buy milk"},
      {"  \n---\n12. Step one", "Step one"},
      {"```\ncode fence\n```", "code fence"},  // fence lines skipped, the lines inside kept
      {"### \n- [x] 3) done __now__", "done now"},
      {"~~~~", "Untitled notebook"},
      {"***\n!!!", "Untitled notebook"},
      {"", "Untitled notebook"},
      {"#>#> ## nested", "nested"},
      {"1.no space", "1.no space"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_from_thought(c.text), c.title) << c.text;

  // 79 letters and " bcdef" make 85 characters; the cut at 80 ends on the space, which is then
  // trimmed.
  std::string long_line(79, 'a');
  long_line += " bcdef";
  EXPECT_EQ(title_from_thought(long_line), std::string(79, 'a') + "\u2026");  // trailing space dropped before "…"
  std::string exact;
  // The letter takes two bytes in UTF-8, so 160 bytes must still pass as 80 characters, with no
  // cut and no ellipsis.
  for (int i = 0; i < 80; ++i) exact += "ü";
  EXPECT_EQ(title_from_thought(exact), exact);
}

TEST(RowReaders, OriginAndFinishWords) {
  auto db = memory_db();
  // Columns 0 and 1, then 2 and 3, are pairs of kind and identity; columns 4 to 7 are finish
  // words.
  auto stmt = db.prepare("SELECT 'robot', 'r2', 'User', '', 'completed', NULL, 'done', 'Completed'");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(*stmt->step());
  auto robot = actor_from_row(*stmt, 0);
  ASSERT_TRUE(robot);
  EXPECT_EQ(robot->kind, ActorKind::Integration);
  EXPECT_EQ(robot->identity, "r2");
  // The capital in 'User' keeps it from matching a known kind, so it reads as Integration just as
  // 'robot' does, without failing the row.
  EXPECT_EQ(actor_from_row(*stmt, 2)->kind, ActorKind::Integration);
  EXPECT_EQ(*finished_from_row(*stmt, 4), Finished::Completed);
  EXPECT_FALSE(finished_from_row(*stmt, 5)->has_value());
  // Column 6 is an unknown word and column 7 differs from a known one by its capital; both must
  // fail, unlike an unknown actor kind.
  for (int col : {6, 7}) {
    auto bad = finished_from_row(*stmt, col);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), ErrorKind::Db);
    EXPECT_NE(bad.error().display().find("unknown Finished: "), std::string::npos);
  }
}

TEST(ContextFromRow, WrongColumnTypeIsADatabaseError) {
  auto db = memory_db();
  auto stmt = db.prepare("SELECT 'id', NULL, 42, '', NULL, '', '', '', '', 1, 2, 3, 1");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(*stmt->step());
  auto c = context_from_row(*stmt);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind(), ErrorKind::Db);
}

TEST(RevisionFields, ContextAndThought) {
  Context c;
  c.title = "T";
  TextMap fields = context_revision_fields(c);
  // A missing parent is stored as an empty text, but a missing finish leaves its key out, hence
  // seven fields here.
  EXPECT_EQ(fields.at("parent_id"), "");
  EXPECT_FALSE(fields.contains("finished"));
  EXPECT_EQ(fields.size(), 7u);
  c.finished = Finished::Abandoned;
  c.parent_id = "p";
  fields = context_revision_fields(c);
  EXPECT_EQ(fields.at("finished"), "abandoned");
  EXPECT_EQ(fields.at("parent_id"), "p");

  Entry e;
  e.body = "b";
  e.kind = EntryKind::Question;
  // False flags and an unset moved_to are left out, while empty texts such as rationale stay.
  EXPECT_EQ(dump_text_map(entry_revision_fields(e)),
            R"({"body":"b","kind":"question","parent_id":"","rationale":"","state":"open"})");
  e.in_progress = true;
  e.considered = true;
  e.moved_to = "c2";
  e.state = EntryState::Resolved;
  EXPECT_EQ(dump_text_map(entry_revision_fields(e)),
            R"({"body":"b","considered":"1","in_progress":"1","kind":"question","moved_to":"c2","parent_id":"",)"
            R"("rationale":"","state":"resolved"})");
}

}  // namespace
}  // namespace mor

namespace mor {
namespace {

TEST(Bind, AnEmptyViewIsTheEmptyTextNotNull) {
  auto db = memory_db();
  auto stmt = db.prepare("SELECT typeof(?1)");
  ASSERT_TRUE(stmt);
  // A default view has a null data pointer, which sqlite3_bind_text would bind as NULL if it were
  // passed straight through.
  stmt->bind(1, std::string_view());
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(*stmt->text(0), "text");
}

}  // namespace
}  // namespace mor
