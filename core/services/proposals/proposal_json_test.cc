/*
 * Compares whole dumped strings with literals, so a renamed, dropped or reordered key fails the
 * test just as a wrong value does.
 */
#include "core/services/proposals/proposal_json.h"

#include <gtest/gtest.h>

namespace mor {
namespace {

TEST(ProposalJson, KeysComeInTheOrderThePagesRead) {
  // The first context has no state and the second has an empty title. The expected text keeps both
  // keys: a missing state is written as null and an empty title as "", never left out.
  ProposalListItem item{"g1", "Spring beds", "Leafy helper", "applied", false, true, "c1", "Garden plans",
                        {{"c1", "Garden plans", "origin", std::nullopt}, {"c2", "", "contributing", "deleted"}},
                        2, "Beds: North first.", true, "nb1", 100};
  EXPECT_EQ(proposal_list_json({item}).dump(),
            R"([{"id":"g1","title":"Spring beds","client":"Leafy helper","status":"applied","unread":false,)"
            R"("archived":true,"origin_context_id":"c1","origin_context_title":"Garden plans","contexts":[)"
            R"({"context_id":"c1","title":"Garden plans","role":"origin","state":null},)"
            R"({"context_id":"c2","title":"","role":"contributing","state":"deleted"}],"sections":2,)"
            R"("preview":"Beds: North first.","updates":true,"notebook_id":"nb1","created_at":100}])");
  EXPECT_EQ(unread_counts_json({{"c1", 3}}).dump(), R"([{"context_id":"c1","unread":3}])");
  // The first row's 2 comes out as changed_since. The second row has no such number, which must
  // read as null and not as 0. The 4 in each row has no key in the output.
  EXPECT_EQ(source_contexts_json({{{"c1", "Garden plans", true, false, 4}, 2}, {{"c9", "", false, true, 4}, {}}}).dump(),
            R"([{"context_id":"c1","title":"Garden plans","archived":true,"deleted":false,"changed_since":2},)"
            R"({"context_id":"c9","title":"","archived":false,"deleted":true,"changed_since":null}])");
  // The two revisions differ, 2 against 3, so swapping rev and current_rev would show. The two
  // empty optionals become null for context_id and context_title.
  NoteProvenance provenance{"n1", "g1", true,
                            {{"exploration_note", "n7", 2, 3, std::nullopt, std::nullopt, "Book › Plot", "note",
                              true, "nb2", false}}};
  EXPECT_EQ(note_provenance_json(provenance).dump(),
            R"({"note_id":"n1","generation_id":"g1","untouched":true,"sources":[{"source_type":"exploration_note",)"
            R"("source_id":"n7","rev":2,"current_rev":3,"context_id":null,"context_title":null,)"
            R"("label":"Book › Plot","kind":"note","available":true,"notebook_id":"nb2","archived":false}]})");
}

}  // namespace
}  // namespace mor
