/*
 * Pins the JSON of entries, highlights, links and link views by comparing whole dumped strings.
 * Key order, explicit nulls and empty lists are therefore part of what is checked, and adding,
 * renaming or moving a field breaks these tests. Larger expectations are built around smaller
 * ones, so nesting is covered too.
 */
#include <gtest/gtest.h>

#include "core/services/thoughts/entry_json.h"
#include "core/services/thoughts/link_json.h"

namespace mor {
namespace {

// Optional fields, flags, lists and the origin are left at the defaults of Entry. The first test
// spells those defaults out, a user with an empty identity among them, so changing one shows up
// there.
Entry bare_thought() {
  Entry e;
  e.id = "t1";
  e.context_id = "c1";
  e.kind = EntryKind::Observation;
  e.body = "the rate mattered";
  e.state = EntryState::Open;
  e.created_at = 100;
  e.updated_at = 120;
  e.rev = 2;
  return e;
}

TEST(ThoughtJson, AnEntryWithNothingOptionalSendsNullsAndEmptyLists) {
  EXPECT_EQ(entry_json(bare_thought()).dump(),
            R"({"id":"t1","context_id":"c1","kind":"observation","body":"the rate mattered","rationale":"",)"
            R"("state":"open","resolved_at":null,"created_at":100,"updated_at":120,"rev":2,"parent_id":null,)"
            R"("in_progress":false,"considered":false,"moved_to":null,"moved_at":null,)"
            R"("origin":{"kind":"user","identity":""},"highlights":[],"explorations":[]})");
}

TEST(ThoughtJson, AnEntryWithEveryFieldAndItsListItem) {
  // The five times used here, 100, 105, 110, 115 and 120, all differ, so two fields swapped in the
  // output cannot go unnoticed.
  Entry e = bare_thought();
  e.kind = EntryKind::Action;
  e.rationale = "because";
  e.state = EntryState::Resolved;
  e.resolved_at = 110;
  e.parent_id = "p1";
  e.in_progress = true;
  e.moved_to = "c2";
  e.moved_at = 115;
  // make_actor gives a result that has to be unwrapped; the test relies on this name being
  // accepted.
  e.origin = *make_actor(ActorKind::Assistant, "Helper");
  // The values go by position, so their order must follow the struct. [4, 8) is where "rate" lies
  // in the body.
  e.highlights.push_back({"h1", "t1", 4, 8, "rate", "pink", false, 105});
  e.explorations.push_back({"n1", "Reading list", 3});
  const std::string entry =
      R"({"id":"t1","context_id":"c1","kind":"action","body":"the rate mattered","rationale":"because",)"
      R"("state":"resolved","resolved_at":110,"created_at":100,"updated_at":120,"rev":2,"parent_id":"p1",)"
      R"("in_progress":true,"considered":false,"moved_to":"c2","moved_at":115,)"
      R"("origin":{"kind":"assistant","identity":"Helper"},)"
      R"("highlights":[{"id":"h1","entry_id":"t1","start":4,"end":8,"quoted_text":"rate","color":"pink",)"
      R"("resolved":false,"created_at":105}],"explorations":[{"id":"n1","title":"Reading list","notes":3}]})";
  // The entry is checked alone before its text is reused inside the list item, so a failure in the
  // second check alone points at the wrapping fields.
  EXPECT_EQ(entry_json(e).dump(), entry);

  EXPECT_EQ(entry_list_item_json({e, "Plan", Finished::Abandoned}).dump(),
            R"({"entry":)" + entry + R"(,"context_title":"Plan","context_finished":"abandoned"})");
  // Here the expected text calls entry_json itself, so only the brackets and the wrapper are
  // tested; the entry's own text is pinned by the first test. An absent finish is sent as null.
  EXPECT_EQ(entry_list_items_json(std::vector<EntryListItem>{{bare_thought(), "Plan", std::nullopt}}).dump(),
            R"([{"entry":)" + entry_json(bare_thought()).dump() + R"(,"context_title":"Plan","context_finished":null}])");
}

TEST(ThoughtJson, AHighlight) {
  // Covers the resolved side; the highlight inside the full entry above covers the unresolved one.
  EXPECT_EQ(highlight_json({"h2", "t1", 0, 3, "the", "yellow", true, 90}).dump(),
            R"({"id":"h2","entry_id":"t1","start":0,"end":3,"quoted_text":"the","color":"yellow",)"
            R"("resolved":true,"created_at":90})");
  EXPECT_EQ(highlights_json({}).dump(), "[]");
}

TEST(ThoughtJson, ALinkAndItsViewWithBothEnds) {
  // Unlike an entry, a link is sent without rev or updated_at.
  Link link{"l1", EntityType::Entry, "t1", EntityType::Context, "c2", Relation::Cites, "see there", 77,
            *make_actor(ActorKind::Agent, "Sorter")};
  const std::string link_text =
      R"({"id":"l1","from_type":"entry","from_id":"t1","to_type":"context","to_id":"c2","relation":"cites",)"
      R"("note":"see there","created_at":77,"origin":{"kind":"agent","identity":"Sorter"}})";
  EXPECT_EQ(link_json(link).dump(), link_text);

  // One end has a context and a kind, the other has neither. The missing ones must appear as null,
  // not as left-out keys, so both ends have the same shape.
  LinkView view{link, {EntityType::Entry, "t1", "the rate mattered", "c1", "observation"},
                {EntityType::Context, "c2", "Other", std::nullopt, std::nullopt}};
  EXPECT_EQ(link_view_json(view).dump(),
            R"({"link":)" + link_text +
                R"(,"from":{"entity_type":"entry","id":"t1","label":"the rate mattered","context_id":"c1",)"
                R"("kind":"observation"},"to":{"entity_type":"context","id":"c2","label":"Other",)"
                R"("context_id":null,"kind":null}})");
  EXPECT_EQ(link_views_json({}).dump(), "[]");
}

}  // namespace
}  // namespace mor
