/*
 * Checks the loaded view against a real test vault: most tests set up a draft or a bare
 * generation, change rows through SQL or the note operations, and read the view again with
 * get_conversion. Because nothing is kept between reads, each call shows the rows as they are at
 * that moment. The first test compares the complete JSON; the others look at progress, outline
 * order, staleness, acceptance, damaged data and standings one at a time.
 */
#include "core/services/conversion/generation_view.h"

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/services/conversion/generation_json.h"
#include "core/services/notebooks/notebook_operations.h"
#include "core/services/proposals/draft_test_vault.h"
#include "core/services/proposals/section_reading.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::sql_quote;

// Adds to the draft vault the helpers for reading a view, finding a section by title and arranging
// sections.
class ReviewView : public testing::DraftTestVault {
 protected:
  // A failed load is recorded as a test failure and gives an empty view, so the test runs on
  // instead of reading a result that holds none.
  GenerationView view(const std::string& id) {
    auto loaded = get_conversion(*vault_.shared, id);
    EXPECT_TRUE(loaded) << loaded.error().display();
    return loaded ? *loaded : GenerationView{};
  }
  // The reference points into `v`, so a view made in the same expression may be used only until
  // that expression ends. The first section with the title wins. An unknown title is recorded as a
  // failure and answered with the first section, which needs a view that has one.
  const SectionView& in(const GenerationView& v, const std::string& title) {
    for (const SectionView& s : v.sections)
      if (s.title == title) return s;
    ADD_FAILURE() << "no section " << title;
    return v.sections.front();
  }
  // "title:depth:parent title" of every section in outline order.
  static std::string outline(const GenerationView& v) {
    std::string out;
    for (const SectionView& s : v.sections) {
      // Stays "-" when the section has no parent, because an empty parent_id equals no id.
      std::string parent = "-";
      for (const SectionView& p : v.sections)
        if (s.parent_id == p.id) parent = p.title;
      out += (out.empty() ? "" : " ") + s.title + ":" + std::to_string(s.depth) + ":" + parent;
    }
    return out;
  }
  // Writes the arrangement straight into the row, which lets a test build a cycle. An empty
  // parent_id is stored as NULL, meaning placed at the top level.
  void place(const std::string& section_id, const std::string& parent_id) {
    must_exec(db(), "UPDATE exploration_note_proposals SET placed = 1, placed_parent = " +
                        (parent_id.empty() ? "NULL" : sql_quote(parent_id)) + " WHERE id = " + sql_quote(section_id));
  }
};

// Pins the whole JSON, including the order of its keys and the nulls for absent values.
TEST_F(ReviewView, ASmallDraftAsThePagesReadIt) {
  const std::string t1 = add_thought(EntryKind::Decision, "Use larch for the walls.");
  // Walls cites its source and Roof cites none, so one draft covers both a source entry, with the
  // tag gone from the body, and the "untraced" finding.
  const std::string id = draft("# Shed\n## Walls\nLarch boards [t1].\n## Roof\nFelt.\n", false);
  // CTX, T1, S1 and S2 are marks for ids that are only known once the rows exist; the loop below
  // fills them in.
  std::string expected = R"({"id":"draft-1","context_id":"CTX","context_title":"Garden shed","exploration_id":null,)"
      R"("status":"review","title":"Shed","edited_title":null,"connection_id":"conn-1","provider":"anthropic",)"
      R"("endpoint":"https://models.example","reach":"remote","requested_model":"model-a","models":["model-a"],)"
      R"("created_at":10,"updated_at":50000,"stop_reason":"","error":"","hierarchical":false,)"
      R"("progress":{"done":1,"planned":1,"stage":null},"input_tokens":null,"output_tokens":null,"sections":[)"
      R"({"id":"S1","parent_id":null,"depth":0,"placed":false,"position":0,"title":"Walls","body":"Larch boards.",)"
      R"("edited_title":null,"edited_body":null,"included":true,"sources":[{"source_type":"entry","source_id":"T1",)"
      R"("rev":1,"current_rev":1,"context_id":"CTX","context_title":"Garden shed","label":"Use larch for the walls.",)"
      R"("kind":"decision","available":true,"notebook_id":null,"archived":false}],"findings":[],"op":"create",)"
      R"("target_note_id":null,"target_title":null,"current_body":null,"replaces_your_edits":false,)"
      R"("diff_accepted":false,"stale":false},)"
      R"({"id":"S2","parent_id":null,"depth":0,"placed":false,"position":1,"title":"Roof","body":"Felt.",)"
      R"("edited_title":null,"edited_body":null,"included":true,"sources":[],"findings":[{"kind":"untraced",)"
      R"("message":"Not traced to your notes: no source was cited for this section."}],"op":"create",)"
      R"("target_note_id":null,"target_title":null,"current_body":null,"replaces_your_edits":false,)"
      R"("diff_accepted":false,"stale":false}],"findings":[],)"
      R"("contexts":[{"context_id":"CTX","title":"Garden shed","standing":"converted"}],"left_out":[],)"
      R"("resumable":false,"updates":false,"proposed_by":null,"proposal":null})";
  // Pairs each mark with the id the vault gave to the context, the thought or the section.
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"CTX", context_}, {"T1", t1},
                                    {"S1", section(id, "Walls")}, {"S2", section(id, "Roof")}}) {
    // Searching with the quotes included matches a mark only as a complete JSON string. The search
    // starts afresh after each replacement, as CTX occurs three times, and it ends because the id
    // put in no longer matches the mark.
    for (size_t at = expected.find('"' + mark + '"'); at != std::string::npos; at = expected.find('"' + mark + '"'))
      expected.replace(at + 1, mark.size(), value);
  }
  EXPECT_EQ(dump_compact(generation_view_json(view(id))), expected);
}

// Covers a hierarchical run with a repeated reduction and a write request still streaming.
TEST_F(ReviewView, ProgressCountsTheRequestsDoneAndStillToCome) {
  Scope scope;
  scope.context_id = context_;
  scope.hierarchical = true;
  // Only the number of maps, three, enters the plan; their members play no part in it.
  scope.maps = {{0}, {1}, {2}};
  generation("g", context_, "running", "anthropic", 1, *scope_to_json(scope));
  // input_tokens is SQL text pasted into the statement, so "NULL" becomes a real null and not a
  // word.
  struct Request {
    const char* stage;
    int ordinal, attempt;
    const char* status;
    const char* model;
    const char* input_tokens;
  };
  // Four of the six are complete: three maps and the second attempt at the reduction. The failed
  // first attempt still adds its model and its 7 tokens.
  const Request requests[] = {{"map", 0, 1, "complete", "model-a", "100"},  {"map", 1, 1, "complete", "", "NULL"},
                              {"map", 2, 1, "complete", "model-a", "NULL"}, {"reduce", 0, 1, "failed", "model-b", "7"},
                              {"reduce", 0, 2, "complete", "", "NULL"},     {"write", 0, 1, "streaming", "", "NULL"}};
  // The attempt is part of the id, so both attempts at the reduction get a row of their own:
  // reduce0-1 and reduce0-2.
  for (const Request& r : requests)
    must_exec(db(), std::string("INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, attempt, "
                                "input_hash, members, status, model, input_tokens, created_at, updated_at) VALUES ('") +
                        r.stage + std::to_string(r.ordinal) + "-" + std::to_string(r.attempt) + "', 'g', '" + r.stage +
                        "', " + (std::string(r.stage) == "map" ? "0" : std::string(r.stage) == "reduce" ? "1" : "2") +
                        ", " + std::to_string(r.ordinal) + ", " + std::to_string(r.attempt) + ", 'h', '[]', '" +
                        r.status + "', '" + r.model + "', " + r.input_tokens + ", 1, 1)");
  const GenerationView v = view("g");
  EXPECT_EQ(v.progress.done, 4);
  // Three maps, one complete reduce, one for the failed attempt and one for the write request.
  EXPECT_EQ(v.progress.planned, 6);
  EXPECT_EQ(v.progress.stage, ChunkStage::Write);
  // In order of first appearance; the repeated model-a and the empty names are left out.
  EXPECT_EQ(v.models, (std::vector<std::string>{"model-a", "model-b"}));
  // 100 from the first map and 7 from the failed reduction. The rows give no output tokens, so
  // that sum stays null rather than zero.
  EXPECT_EQ(v.input_tokens, 107);
  EXPECT_EQ(v.output_tokens, std::nullopt);
  EXPECT_TRUE(v.sections.empty());
}

TEST_F(ReviewView, TheOutlineFollowsTheArrangementThroughACycleAndKeepsDepthAt255) {
  add_thought(EntryKind::Thought, "Walls first.");
  const std::string id = draft("# Shed\n## A\nOne [t1].\n## B\nTwo [t1].\n## C\nThree [t1].\n", false);
  // B and C name each other as parent, so no path from the top reaches either of them. The outline
  // enters the cycle at B with depth 0, and B still shows C as its parent.
  place(section(id, "B"), section(id, "C"));
  place(section(id, "C"), section(id, "B"));
  EXPECT_EQ(outline(view(id)), "A:0:- B:0:C C:1:B");

  std::string reply = "# Deep\n";
  // 258 sections make a chain from L0 to L257, three levels deeper than a uint8_t depth can count.
  for (int i = 0; i < 258; ++i) reply += "## L" + std::to_string(i) + "\nLevel [t1].\n";
  const std::string deep = draft(reply, false);
  // Starts at 1, so L0 stays unplaced as the root; that is the exception in the check of `placed`
  // below.
  for (int i = 1; i < 258; ++i) place(section(deep, "L" + std::to_string(i)), section(deep, "L" + std::to_string(i - 1)));
  const GenerationView v = view(deep);
  ASSERT_EQ(v.sections.size(), 258u);
  for (size_t i = 0; i < v.sections.size(); ++i) {
    EXPECT_EQ(v.sections[i].title, "L" + std::to_string(i));
    // L255, L256 and L257 all show 255; a depth that wrapped around would put L256 back at 0.
    EXPECT_EQ(v.sections[i].depth, std::min<size_t>(i, 255)) << i;
    EXPECT_TRUE(v.sections[i].placed || i == 0);
  }
}

TEST_F(ReviewView, AReplacementIsStaleInReviewOnceItsNoteChanged) {
  add_thought(EntryKind::Decision, "Treat the larch.");
  // Both sections replace existing notes, {n1} and {n2}, so one can be edited and the other
  // deleted.
  const std::string id = draft("# Shed\n## Timber {n1}\nLarch, treated [t1].\n## Base {n2}\nGravel, 30 cm [t1].\n",
                               true);
  GenerationView before = view(id);
  EXPECT_FALSE(in(before, "Timber").stale);
  EXPECT_EQ(in(before, "Timber").current_body, "Larch lasts outdoors.");
  EXPECT_EQ(in(before, "Timber").target_title, "Timber");

  // Saving moves the note on from the revision the draft was based on, and that alone makes the
  // section stale.
  ASSERT_TRUE(save_note(vault_, "n1-id", NotePatch{std::nullopt, std::string("Larch, oiled."), std::nullopt}, true));
  // The row stays but is marked deleted, which is enough for the view to treat the note as gone.
  ASSERT_TRUE(write_tx(vault_, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(auto s, tx.conn.cached("UPDATE exploration_notes SET deleted_at = 1 WHERE id = 'n2-id'"));
    return s.run();
  }));
  const GenerationView after = view(id);
  EXPECT_TRUE(in(after, "Timber").stale);
  // The text of the note as it is now, not as it was when the draft was made.
  EXPECT_EQ(in(after, "Timber").current_body, "Larch, oiled.");
  EXPECT_TRUE(in(after, "Base").stale);
  // Without a live note there is neither title nor body to show, yet the load succeeds.
  EXPECT_EQ(in(after, "Base").target_title, std::nullopt);
  EXPECT_EQ(in(after, "Base").current_body, std::nullopt);
}

TEST_F(ReviewView, AnAcceptanceHoldsUntilTheSectionIsEditedAgain) {
  add_thought(EntryKind::Decision, "Treat the larch.");
  // Saved before the draft is made, so that the draft finds an edited note and its section carries
  // the finding that it replaces those edits.
  ASSERT_TRUE(save_note(vault_, "n1-id", NotePatch{std::nullopt, std::string("Larch, my way."), std::nullopt}, true));
  const std::string id = draft("# Shed\n## Timber {n1}\nLarch, treated [t1].\n", true);
  const std::string s = section(id, "Timber");
  EXPECT_TRUE(in(view(id), "Timber").replaces_your_edits);
  EXPECT_FALSE(in(view(id), "Timber").diff_accepted);
  // The base hash is taken from the row itself, so the acceptance below is built from the same
  // base that the view uses.
  const std::string base = text("SELECT base_hash FROM exploration_note_proposals WHERE id = " + sql_quote(s));
  // Nothing is edited yet, so the hash covers the proposed title and body.
  must_exec(db(), "UPDATE exploration_note_proposals SET included = 1, accepted_diff_hash = " +
                      sql_quote(accepted_diff_hash(base, "Timber", "Larch, treated.")) + " WHERE id = " + sql_quote(s));
  EXPECT_TRUE(in(view(id), "Timber").diff_accepted);
  // The stored acceptance is left alone; the edited body changes the hash it is compared with.
  must_exec(db(), "UPDATE exploration_note_proposals SET edited_body = 'Larch, treated twice.' WHERE id = " +
                      sql_quote(s));
  EXPECT_FALSE(in(view(id), "Timber").diff_accepted);
}

TEST_F(ReviewView, DamagedFindingsOfTheDraftAreNoneButOfASectionFailTheLoad) {
  add_thought(EntryKind::Thought, "Walls first.");
  const std::string id = draft("# Shed\n## A\nOne [t1].\n", false);
  // Removed so that the update of the section's sources below can go through.
  must_exec(db(), "DROP TRIGGER exploration_note_proposals_written_immutable");
  // Well-formed JSON whose kind is a number; the view takes it as no findings at all.
  must_exec(db(), "UPDATE exploration_generations SET findings = '[{\"kind\":1}]' WHERE id = " + sql_quote(id));
  EXPECT_TRUE(view(id).findings.empty());
  // Here it is the section's sources that are damaged, not its findings. They lack what a source
  // needs, and the error from reading them refuses the entire view.
  must_exec(db(), "UPDATE exploration_note_proposals SET sources = '[{\"tag\":\"t1\"}]' WHERE generation_id = " +
                      sql_quote(id));
  auto refused = get_conversion(*vault_.shared, id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "serialization");
  EXPECT_EQ(get_conversion(*vault_.shared, "no-such").error().display(), "not found: conversion no-such");
}

TEST_F(ReviewView, AnAnswerForThisConversionReplacesASavedStandingOnly) {
  const std::string further = context("Tool shed");
  Scope scope;
  scope.context_id = context_;
  // One standing that an answer may replace and one that it may not.
  scope.contexts = {{context_, Standing::Converted}, {further, Standing::Saved}};
  generation("g", context_, "stopped", "anthropic", 1, *scope_to_json(scope));
  // Both contexts get the same "declined" answer, so any difference in the result comes from the
  // standing in the scope.
  for (const std::string& c : {context_, further})
    must_exec(db(), "INSERT INTO exploration_generation_approvals(id, generation_id, context_id, connection_id, "
                    "provider, endpoint, reach, decision, reason, created_at) VALUES (" + sql_quote("a-" + c) + ", 'g', " +
                        sql_quote(c) + ", 'conn-1', 'anthropic', 'https://models.example', 'remote', 'declined', '', 1)");
  const GenerationView v = view("g");
  ASSERT_EQ(v.contexts.size(), 2u);
  // Converted is kept although a declined answer is on record.
  EXPECT_EQ(v.contexts[0].standing, Standing::Converted);
  EXPECT_EQ(v.contexts[1].standing, Standing::Declined);
  EXPECT_EQ(v.contexts[1].title, "Tool shed");
  // Follows from the status "stopped" alone.
  EXPECT_TRUE(v.resumable);
}

}  // namespace
}  // namespace mor
