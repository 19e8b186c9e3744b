/*
 * Checks which captures list_captures returns, in what order, and which titles and parent texts
 * come with them. Each test writes its rows with plain SQL, so that positions, times, deletions
 * and the order of links are exactly known, and then reads them back through the service. The
 * order and limit tests compare ids alone, while the later ones index the items by capture id and
 * look at their fields. One row is also checked in its full JSON form.
 */
#include <gtest/gtest.h>

#include "core/services/captures/capture_fixture.h"
#include "core/services/captures/capture_list_json.h"

namespace mor {
namespace {

using testing::must_exec;

class CaptureLists : public testing::CaptureTest {
 protected:
  // Gives the listed ids in list order. A failed read is recorded as a test failure and yields an
  // empty vector, so a test that expects an empty list cannot pass on an error.
  std::vector<std::string> ids(const CaptureFilter& filter) {
    auto list = list_captures(vault_, filter);
    EXPECT_TRUE(list) << list.error().display();
    std::vector<std::string> out;
    if (list)
      for (const auto& item : *list) out.push_back(item.capture.id);
    return out;
  }
};

// The rows are built so that the sort keys disagree: i2 is starred but older than i3, and d1 has
// the highest position but the earliest triaged_at. The row 'gone' has the newest created_at and
// would lead the unstarred ones, so its absence shows that deleted captures are left out.
TEST_F(CaptureLists, EachStateHasItsOwnOrder) {
  must_exec(db(), R"(
    INSERT INTO captures(id, raw_text, created_at, updated_at, priority, position, triage_state, triaged_at) VALUES
      ('i1', 'a', 10, 1, 0, 3, 'inbox', NULL), ('i2', 'b', 20, 1, 1, 1, 'inbox', NULL),
      ('i3', 'c', 30, 1, 0, 1, 'inbox', NULL), ('i4', 'd', 40, 1, 0, 2, 'inbox', NULL),
      ('d1', 'e', 50, 1, 0, 9, 'dismissed', 100), ('d2', 'f', 60, 1, 0, 8, 'dismissed', 200),
      ('d3', 'g', 70, 1, 0, 7, 'dismissed', 200),
      ('f1', 'h', 80, 1, 0, 0, 'filed', 5), ('f2', 'i', 90, 1, 1, 0, 'filed', 5);
    INSERT INTO captures(id, raw_text, created_at, updated_at, deleted_at) VALUES ('gone', 'x', 99, 1, 3);
  )");
  using V = std::vector<std::string>;
  // No state: starred first, then newest; the Inbox by position, later rows first on a tie;
  // the Archive by when it was put away, then position.
  EXPECT_EQ(ids({}), (V{"f2", "i2", "f1", "d3", "d2", "d1", "i4", "i3", "i1"}));
  // i2 and i3 share position 1, and i3 was inserted later, so it leads; the star on i2 counts for
  // nothing here. i4 (2) and i1 (3) follow.
  EXPECT_EQ(ids({TriageState::Inbox, -1}), (V{"i3", "i2", "i4", "i1"}));
  EXPECT_EQ(ids({TriageState::Filed, -1}), (V{"f2", "f1"}));
  // d2 and d3 were both put away at 200, ahead of d1 at 100, and position 7 puts d3 before d2 at
  // 8.
  EXPECT_EQ(ids({TriageState::Dismissed, -1}), (V{"d3", "d2", "d1"}));
  // The limit cuts the list after sorting: these are the first two of the four Inbox ids above.
  EXPECT_EQ(ids({TriageState::Inbox, 2}), (V{"i3", "i2"}));
  // A limit of 0 means no rows, unlike a negative one, which lifts the limit.
  EXPECT_TRUE(ids({std::nullopt, 0}).empty());
}

// 520 rows pass the default limit of 500 by 20. They name no triage_state, yet the Inbox filter
// finds them all, so this test also leans on that column's default.
TEST_F(CaptureLists, WithoutALimitAtMost500AndNegativeMeansAll) {
  must_exec(db(), R"(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 520)
    INSERT INTO captures(id, raw_text, created_at, updated_at, position) SELECT 'k' || i, 'x', i, 1, i FROM n;
  )");
  EXPECT_EQ(ids({}).size(), 500u);
  EXPECT_EQ(ids({TriageState::Inbox, -1}).size(), 520u);
}

// Each capture stands for one way a link or parent can be broken: a deleted thought in a live
// context, a deleted context, an archived parent and a deleted parent. Contexts, entries and
// captures are inserted live and deleted by a later UPDATE.
TEST_F(CaptureLists, FiledContextsComeThroughLiveLinksAndParentsShowTheirWording) {
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
      ('c-live', 'Garden', 1, 1, 1), ('c-seeded', 'Kitchen', 1, 1, 1), ('c-binned', 'Binned', 1, 1, 1);
    UPDATE contexts SET deleted_at = 4 WHERE id = 'c-binned';
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
      ('e-gone', 'c-live', 'thought', 'was filed', 1, 1), ('e-kept', 'c-seeded', 'thought', 'seeded', 1, 1);
    UPDATE entries SET deleted_at = 4 WHERE id = 'e-gone';
    INSERT INTO captures(id, raw_text, created_at, updated_at, triage_state, during_context_id, parent_id, position)
      VALUES ('thought-deleted', 'x', 1, 1, 'filed', 'c-binned', NULL, 1),
             ('seeded', 'y', 2, 1, 'filed', 'c-live', NULL, 2),
             ('parent', 'the parent', 3, 1, 'dismissed', NULL, NULL, 3),
             ('child', 'z', 4, 1, 'inbox', NULL, 'parent', 4),
             ('binned-parent', 'deleted parent', 5, 1, 'inbox', NULL, NULL, 5),
             ('orphan', 'w', 6, 1, 'inbox', NULL, 'binned-parent', 6);
    UPDATE captures SET edited_text = 'reworded parent' WHERE id = 'parent';
    UPDATE captures SET deleted_at = 7 WHERE id = 'binned-parent';
    INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
      ('l1', 'entry', 'e-gone', 'capture', 'thought-deleted', 'derived_from', 1, 1),
      ('l2', 'entry', 'e-kept', 'capture', 'seeded', 'derived_from', 1, 1),
      ('l3', 'context', 'c-seeded', 'capture', 'seeded', 'derived_from', 1, 1);
  )");
  auto list = list_captures(vault_, {});
  ASSERT_TRUE(list) << list.error().display();
  // The lookups below use at(), which throws when a capture is missing from the list, so a lost
  // row ends the test instead of comparing blank values.
  std::map<std::string, CaptureListItem> by_id;
  for (auto& item : *list) by_id.emplace(item.capture.id, item);

  const auto& lost = by_id.at("thought-deleted");
  EXPECT_FALSE(lost.filed_context_id);  // its thought is gone and no context names it
  // The capture keeps the id of its deleted context; only the title is withheld.
  EXPECT_EQ(lost.capture.during_context_id, "c-binned");
  EXPECT_FALSE(lost.during_context_title);
  // Both the thought e-kept and the context itself link to this capture, and both lead to
  // c-seeded.
  EXPECT_EQ(by_id.at("seeded").filed_context_id, "c-seeded");
  EXPECT_EQ(by_id.at("seeded").filed_context_title, "Kitchen");
  EXPECT_EQ(by_id.at("seeded").during_context_title, "Garden");
  EXPECT_EQ(by_id.at("child").parent_text, "reworded parent");  // the parent is in the Archive
  EXPECT_EQ(by_id.at("orphan").parent_text, "deleted parent");

  // Comparing the whole string pins the key order and the nulls as well as the values. "text" is
  // "y" because edited_text is null, and position is a real number, so 2 prints as 2.0.
  EXPECT_EQ(capture_list_item_json(by_id.at("seeded")).dump(),
            R"({"capture":{"id":"seeded","raw_text":"y","source":"app","input_mode":"text","audio_sha256":null,)"
            R"("audio_mime":null,"audio_ms":null,"transcript_engine":null,"during_context_id":"c-live",)"
            R"("triage_state":"filed","triaged_at":null,"created_at":2,"updated_at":1,"rev":1,"priority":false,)"
            R"("done_at":null,"in_progress":false,"parent_id":null,"position":2.0,"edited_text":null,)"
            R"("use_original":false,"text":"y","origin":{"kind":"user","identity":""}},)"
            R"("during_context_title":"Garden","filed_context_id":"c-seeded","filed_context_title":"Kitchen",)"
            R"("parent_text":null})");
}

// The ids of the links run against the order of writing (z1 before a1) and all of them have
// created_at 1, so only the order of insertion can make Barn win over Attic for 'two-thoughts'. In
// 'binned-first' the first link, z4, leads to the deleted Cellar, and the next one, y4, decides.
TEST_F(CaptureLists, OfSeveralLinksTheFirstWrittenWinsAndAThoughtsBeforeAContexts) {
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
      ('c-attic', 'Attic', 1, 1, 1), ('c-barn', 'Barn', 1, 1, 1), ('c-cellar', 'Cellar', 1, 1, 1);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
      ('e-in-attic', 'c-attic', 'thought', 'a', 1, 1), ('e-in-barn', 'c-barn', 'thought', 'b', 1, 1),
      ('e-in-cellar', 'c-cellar', 'thought', 'c', 1, 1);
    INSERT INTO captures(id, raw_text, created_at, updated_at, triage_state, triaged_at, position) VALUES
      ('two-thoughts', 'x', 1, 1, 'dismissed', 5, 1), ('two-contexts', 'y', 2, 1, 'dismissed', 5, 2),
      ('context-first', 'z', 3, 1, 'dismissed', 5, 3), ('binned-first', 'w', 4, 1, 'dismissed', 5, 4);
    UPDATE contexts SET deleted_at = 4 WHERE id = 'c-cellar';
    INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
      ('z1', 'entry', 'e-in-barn', 'capture', 'two-thoughts', 'derived_from', 1, 1),
      ('a1', 'entry', 'e-in-attic', 'capture', 'two-thoughts', 'derived_from', 1, 1),
      ('z2', 'context', 'c-barn', 'capture', 'two-contexts', 'derived_from', 1, 1),
      ('a2', 'context', 'c-attic', 'capture', 'two-contexts', 'derived_from', 1, 1),
      ('z3', 'context', 'c-barn', 'capture', 'context-first', 'derived_from', 1, 1),
      ('m3', 'entry', 'e-in-barn', 'capture', 'context-first', 'mentions', 1, 1),
      ('a3', 'entry', 'e-in-attic', 'capture', 'context-first', 'derived_from', 1, 1),
      ('z4', 'entry', 'e-in-cellar', 'capture', 'binned-first', 'derived_from', 1, 1),
      ('y4', 'entry', 'e-in-barn', 'capture', 'binned-first', 'derived_from', 1, 1),
      ('a4', 'entry', 'e-in-attic', 'capture', 'binned-first', 'derived_from', 1, 1);
  )");
  auto list = list_captures(vault_, {TriageState::Dismissed, -1});
  ASSERT_TRUE(list) << list.error().display();
  std::map<std::string, std::optional<std::string>> filed;
  for (const auto& item : *list) filed.emplace(item.capture.id, item.filed_context_title);
  const std::map<std::string, std::optional<std::string>> expected = {
      {"two-thoughts", "Barn"},  // the link written first, not the first by id
      {"two-contexts", "Barn"},
      {"context-first", "Attic"},  // a thought's link before an earlier context's; a mention is no filing
      {"binned-first", "Barn"},    // the first link whose context is still there
  };
  // Comparing whole maps also fails on a missing or an additional capture.
  EXPECT_EQ(filed, expected);
}

}  // namespace
}  // namespace mor
