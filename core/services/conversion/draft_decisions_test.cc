/*
 * Drives the three draft decisions against a test vault and reads the tables back, so that what is
 * stored is checked as well as the returned view. Most tests walk a table of inputs in order over
 * one draft: a row starts from what the rows before it left, so rows can't be reordered or dropped
 * alone. Expected revisions count the accepted writes so far, while a refused write must leave
 * status, edits and revisions exactly as they were. The same calls made as an agent are refused
 * for the actor alone.
 */
#include "core/services/conversion/draft_decisions.h"

#include <gtest/gtest.h>

#include "core/services/notebooks/notebook_operations.h"
#include "core/services/proposals/draft_test_vault.h"
#include "core/services/proposals/section_reading.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::sql_quote;

// Rows are compared as one string of columns joined by '|', with '-' for NULL. An empty title
// therefore shows as nothing between the bars and stays distinct from no title.
class DraftDecisions : public testing::DraftTestVault {
 protected:
  // The fixed clock makes each decision of these tests carry decided_at 500, which tells it apart
  // from the 7 that some tests write by hand.
  void SetUp() override {
    DraftTestVault::SetUp();
    vault_.shared->clock_override = 500;
    add_thought(EntryKind::Decision, "Treat the larch.");
  }
  std::string plain_draft() { return draft("# Shed\n## Walls\nLarch boards [t1].\n## Roof\nFelt.\n", false); }
  // The row of a generation: status, decided_at, rev, edited title.
  std::string generation_row(const std::string& id) {
    // In SQL, joining NULL to a text gives NULL, so each nullable column needs its COALESCE, or
    // one missing value would blank the whole row.
    return text("SELECT status || '|' || COALESCE(decided_at, '-') || '|' || rev || '|' || "
                "COALESCE(edited_title, '-') FROM exploration_generations WHERE id = " + sql_quote(id));
  }
  // The row of a section: status, decided_at, decided_kind, edits, included, rev, acceptance.
  std::string section_row(const std::string& id) {
    // For example "rejected|500|user|-|-|1|1|-" is a section rejected at 500 by the user, with no
    // edits, included, at rev 1 and without an acceptance.
    return text("SELECT status || '|' || COALESCE(decided_at, '-') || '|' || COALESCE(decided_kind, '-') || '|' || "
                "COALESCE(edited_title, '-') || '|' || COALESCE(edited_body, '-') || '|' || included || '|' || rev "
                "|| '|' || COALESCE(accepted_diff_hash, '-') FROM exploration_note_proposals WHERE id = " +
                sql_quote(id));
  }
  // Tests compare this with a count taken earlier, not with a fixed number, so changes logged
  // while the draft was made don't matter.
  int64_t changes_of(const std::string& id) {
    return count("SELECT COUNT(*) FROM change_log WHERE entity_type = 'generation' AND entity_id = " + sql_quote(id));
  }
  Vault agent() { return with_actor(vault_, *make_actor(ActorKind::Agent, "Helper")); }
};

// Covers which states can be discarded and what happens to the sections. The draft appears twice
// in the table: the first discard succeeds, the second meets a draft already decided.
TEST_F(DraftDecisions, DiscardingRejectsOnlyWhatIsStillPending) {
  const std::string partly = plain_draft();
  const std::string walls = section(partly, "Walls"), roof = section(partly, "Roof");
  // Roof is decided beforehand at time 7. Had the discard touched it, its row would show
  // "rejected" or 500 below.
  must_exec(db(), "UPDATE exploration_note_proposals SET status = 'accepted', decided_at = 7, decided_kind = 'user' "
                  "WHERE id = " + sql_quote(roof));
  generation("stopped-empty", context_, "stopped");
  generation("proposal", context_, "review", "mcp");
  generation("proposal-applied", context_, "applied", "mcp");
  generation("running", context_, "running");
  // Taken after the setup, so the difference at the end comes from the table's calls alone.
  const int64_t before = changes_of(partly);

  const std::string not_discardable = "only a draft, or a stopped or failed conversion, can be discarded";
  struct Row {
    std::string id;
    std::string refusal;  // empty: discarded
  };
  // The two proposals show which check wins: in review a proposal gets its own message, but once
  // applied it gets the general one, so the status is judged before the provider.
  const std::vector<Row> rows = {
      {partly, ""},
      {partly, not_discardable},
      {"stopped-empty", ""},
      {"proposal", "a proposal from an AI app is not discarded: archive it, and it stays here if you want it back"},
      {"proposal-applied", not_discardable},
      {"running", not_discardable},
      {"nobody", "conversion nobody"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // "nobody" has no row to read, so there is nothing to compare afterwards.
    const std::string was = row.id == "nobody" ? "" : generation_row(row.id);
    auto done = discard_generation(vault_, row.id);
    if (row.refusal.empty()) {
      ASSERT_TRUE(done) << done.error().display();
      // Only status and time are compared here, because the revisions of the discarded rows need
      // not be equal.
      EXPECT_TRUE(generation_row(row.id).starts_with("discarded|500|"));
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().text(), row.refusal);
      if (!was.empty()) EXPECT_EQ(generation_row(row.id), was);
    }
  }
  EXPECT_EQ(generation_row(partly), "discarded|500|3|-");  // the draft came at rev 2
  // Rejecting a section fills in its decision but leaves its own rev at 1; only the draft's rev
  // moves, from 2 to 3.
  EXPECT_EQ(section_row(walls), "rejected|500|user|-|-|1|1|-");
  EXPECT_EQ(section_row(roof), "accepted|7|user|-|-|1|1|-");
  // One entry for two calls on this draft: the refused second discard logs nothing.
  EXPECT_EQ(changes_of(partly), before + 1);
  // This conversion was already discarded by the table. The answer names the actor and not the
  // state, so the actor is checked first.
  EXPECT_EQ(discard_generation(agent(), "stopped-empty").error().text(), "only you can discard a draft");
}

TEST_F(DraftDecisions, RetitlingNormalisesAndStoresNoneForTheModelsTitle) {
  const std::string id = plain_draft();
  generation("set-aside", context_, "review", "mcp");
  // The status stays "review", so being archived is the only ground for the refusal.
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 9 WHERE id = 'set-aside'");
  generation("failed", context_, "failed");
  struct Row {
    std::string id;
    std::optional<std::string> title;
    std::string stored;  // the edited title, "-" for none; or the refusal
    bool refused = false;
  };
  // Inner runs of white space become one space and the ends are trimmed, so " Shed \n" turns into
  // "Shed", equals the model's title and is stored as none. A blank title is not none: it becomes
  // "Untitled notebook". 250 characters are cut to 200.
  const std::vector<Row> rows = {
      {id, "  Garden\n\n   shed  ", "Garden shed"},
      {id, std::nullopt, "-"},
      {id, "Tool shed", "Tool shed"},
      {id, " Shed \n", "-"},
      {id, " \n\t ", "Untitled notebook"},
      {id, std::string(250, 'x'), std::string(200, 'x')},
      {"set-aside", "Other", "this proposal is archived: bring it back first", true},
      {"failed", "Other", "this draft can no longer be changed", true},
  };
  // Goes up by one before each comparison of an accepted row: the first expects 3, the sixth 8.
  // Refused rows leave the loop body earlier and don't count.
  int64_t rev = 2;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title.value_or("(none)"));
    auto view = retitle_draft(vault_, row.id, row.title);
    if (row.refused) {
      ASSERT_FALSE(view);
      EXPECT_EQ(view.error().text(), row.stored);
      continue;
    }
    ASSERT_TRUE(view) << view.error().display();
    EXPECT_EQ(view->edited_title.value_or("-"), row.stored);
    EXPECT_EQ(generation_row(id), "review|-|" + std::to_string(++rev) + "|" + row.stored);
  }
  EXPECT_EQ(retitle_draft(agent(), id, "Mine").error().text(), "only you can edit a draft");
}

TEST_F(DraftDecisions, EditsKeepOnlyWhatDiffersFromTheModelsText) {
  const std::string id = plain_draft();
  const std::string walls = section(id, "Walls");
  // Read from the table, so that the last row can give back exactly the stored text and expect
  // NULL for it.
  const std::string body = text("SELECT body FROM exploration_note_proposals WHERE id = " + sql_quote(walls));
  struct Row {
    DraftEdit edit;
    std::string after;  // edited title | edited body | included | rev
  };
  // Each row builds on the one before. A title is trimmed before it is compared, so "  Walls\t"
  // stores nothing, while two spaces added to the body make it an edit. The edit without fields
  // still moves the rev, from 5 to 6. The reset drops both edits and ignores the other fields, so
  // included stays 0. The empty title of the last row is an edit of its own, stored as an empty
  // text and not as NULL.
  const std::vector<Row> rows = {
      {{.proposal_id = walls, .title = "  Walls\t"}, "-|-|1|2"},
      {{.proposal_id = walls, .title = " Outer walls "}, "Outer walls|-|1|3"},
      {{.proposal_id = walls, .body = body + "  "}, "Outer walls|" + body + "  |1|4"},
      {{.proposal_id = walls, .included = false}, "Outer walls|" + body + "  |0|5"},
      {{.proposal_id = walls}, "Outer walls|" + body + "  |0|6"},
      {{.proposal_id = walls, .title = "Ignored", .body = "Ignored", .included = true, .reset = true}, "-|-|0|7"},
      {{.proposal_id = walls, .title = "", .body = body, .included = true}, "|-|1|8"},
  };
  for (const Row& row : rows) {
    // Read anew for each row: an edit of a section moves the draft's rev by one as well as the
    // section's.
    const int64_t generation_rev = count("SELECT rev FROM exploration_generations WHERE id = " + sql_quote(id));
    auto view = edit_draft_section(vault_, row.edit);
    ASSERT_TRUE(view) << view.error().display();
    EXPECT_EQ(text("SELECT COALESCE(edited_title, '-') || '|' || COALESCE(edited_body, '-') || '|' || included || "
                   "'|' || rev FROM exploration_note_proposals WHERE id = " + sql_quote(walls)),
              row.after);
    auto shown = std::ranges::find(view->sections, walls, &SectionView::id);
    ASSERT_NE(shown, view->sections.end());
    // The text before the first '|' is the edited title. In the last row it is empty, so the view
    // must hold an empty title there; none would show as "-".
    EXPECT_EQ(shown->edited_title.value_or("-"), row.after.substr(0, row.after.find('|')));
    EXPECT_EQ(count("SELECT rev FROM exploration_generations WHERE id = " + sql_quote(id)), generation_rev + 1);
  }
}

TEST_F(DraftDecisions, AnEditIsRefusedWholeAndLeavesTheDraftAsItWas) {
  const std::string id = plain_draft();
  const std::string walls = section(id, "Walls"), roof = section(id, "Roof");
  // A decided section of a draft still in review: the edit reports it as not found, just like an
  // id that doesn't exist.
  must_exec(db(), "UPDATE exploration_note_proposals SET status = 'rejected', decided_at = 7 WHERE id = " +
                      sql_quote(roof));
  generation("set-aside", context_, "review", "mcp");
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 9 WHERE id = 'set-aside'");
  struct Row {
    DraftEdit edit;
    std::string refusal;
  };
  // The last two rows send a good title along with an acceptance that Walls can't take. Because
  // the whole write rolls back, "x" must not show up in the row.
  const std::vector<Row> rows = {
      {{.proposal_id = "nobody", .title = "x"}, "draft section nobody"},
      {{.proposal_id = roof, .title = "x"}, "draft section " + roof},
      {{.proposal_id = walls, .title = "x", .accept_replacement = true},
       "only a section that replaces a note you edited is accepted this way"},
      {{.proposal_id = walls, .title = "x", .accept_replacement = false},
       "only a section that replaces a note you edited is accepted this way"},
  };
  // Taken once for all rows, which works because none of them may change anything.
  const std::string before = section_row(walls) + generation_row(id);
  for (const Row& row : rows) {
    auto view = edit_draft_section(vault_, row.edit);
    ASSERT_FALSE(view) << row.refusal;
    EXPECT_EQ(view.error().text(), row.refusal);
    EXPECT_EQ(section_row(walls) + generation_row(id), before);
  }
  EXPECT_EQ(edit_draft_section(agent(), {.proposal_id = walls}).error().text(), "only you can edit a draft");
  ASSERT_TRUE(discard_generation(vault_, id));
  EXPECT_EQ(edit_draft_section(vault_, {.proposal_id = walls}).error().text(), "draft section " + walls)
      << "a discarded draft's sections are decided";
}

// Follows one section that replaces an edited note through accepting, changing, refusing and
// resetting.
TEST_F(DraftDecisions, AReplacementOfYourEditsGoesInOnlyWhileItsAcceptanceHolds) {
  // Saving the note as the user comes before the draft, so the draft's section targets a note with
  // the user's own text.
  ASSERT_TRUE(save_note(vault_, "n1-id", NotePatch{std::nullopt, std::string("Larch, my way."), std::nullopt}, true));
  const std::string id = draft("# Shed\n## Timber {n1}\nLarch, treated [t1].\n", true);
  const std::string timber = section(id, "Timber");
  const std::string base = text("SELECT base_hash FROM exploration_note_proposals WHERE id = " + sql_quote(timber));
  const std::string body = text("SELECT body FROM exploration_note_proposals WHERE id = " + sql_quote(timber));
  // The acceptance covers base, title and body together. Only the title varies in this test, so
  // hash("Oak") and hash("Timber") stand for two different acceptances.
  auto hash = [&](const std::string& title) { return accepted_diff_hash(base, title, body); };
  // Such a section starts left out, unlike the sections of the plain draft, which start included.
  ASSERT_EQ(count("SELECT included FROM exploration_note_proposals WHERE id = " + sql_quote(timber)), 0);

  struct Step {
    DraftEdit edit;
    std::string after;  // edited title | included | acceptance; or the refusal
    bool refused = false;
  };
  // Changing the title to "Larch" breaks the match with hash("Timber"), so the section drops out
  // and the acceptance is cleared. The refused step rolls "Oak" back, leaving "Larch" in place for
  // the next step. Where included is false and the acceptance true, the acceptance is applied last
  // and wins, giving 1. Refusing keeps the title "Oak"; the reset removes it.
  const std::vector<Step> steps = {
      {{.proposal_id = timber, .accept_replacement = true}, "-|1|" + hash("Timber")},
      // Nothing about the text changed: the acceptance holds.
      {{.proposal_id = timber}, "-|1|" + hash("Timber")},
      {{.proposal_id = timber, .title = "Larch"}, "Larch|0|-"},
      {{.proposal_id = timber, .title = "Oak", .included = true},
       "this replaces a note you edited: look at the change and accept it to include it", true},
      {{.proposal_id = timber, .title = "Oak", .accept_replacement = true}, "Oak|1|" + hash("Oak")},
      {{.proposal_id = timber, .accept_replacement = false}, "Oak|0|-"},
      {{.proposal_id = timber, .included = false, .accept_replacement = true}, "Oak|1|" + hash("Oak")},
      {{.proposal_id = timber, .reset = true}, "-|0|-"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.after);
    const std::string before = section_row(timber) + generation_row(id);
    auto view = edit_draft_section(vault_, step.edit);
    if (step.refused) {
      ASSERT_FALSE(view);
      EXPECT_EQ(view.error().text(), step.after);
      EXPECT_EQ(section_row(timber) + generation_row(id), before);
      continue;
    }
    ASSERT_TRUE(view) << view.error().display();
    EXPECT_EQ(text("SELECT COALESCE(edited_title, '-') || '|' || included || '|' || COALESCE(accepted_diff_hash, '-') "
                   "FROM exploration_note_proposals WHERE id = " + sql_quote(timber)),
              step.after);
    auto shown = std::ranges::find(view->sections, timber, &SectionView::id);
    ASSERT_NE(shown, view->sections.end());
    // The view's flag must agree with the stored hash for the title in effect. With no acceptance
    // stored the text ends in "-", so false is expected.
    EXPECT_EQ(shown->diff_accepted, step.after.ends_with(hash(shown->edited_title.value_or("Timber"))));
  }
}

}  // namespace
}  // namespace mor
