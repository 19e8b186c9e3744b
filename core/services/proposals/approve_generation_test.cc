/*
 * Approves drafts written as Markdown, and proposals made by an application, then reads the tables
 * back to check notes, decisions, signatures, links and the change log. The fixtures supply the
 * vault; the helpers here return columns as text and list a notebook's notes in one line. Refusals
 * are checked by comparing a snapshot of the tables before and after, because an approval has to
 * be complete or leave no trace. Several tests change rows by plain SQL to reach states such as an
 * archived draft or a deleted notebook.
 */
#include "core/services/proposals/approve_generation.h"

#include <gtest/gtest.h>

#include "core/records/note_hash.h"
#include "core/services/conversion/generation_view.h"
#include "core/services/notebooks/note_provenance.h"
#include "core/services/notebooks/notebook_operations.h"
#include "core/services/proposals/draft_test_vault.h"
#include "core/services/proposals/proposal_arrange.h"
#include "core/services/proposals/proposal_test_vault.h"
#include "core/services/proposals/section_reading.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::sql_quote;

class Approval : public testing::DraftTestVault {
 protected:
  void SetUp() override {
    DraftTestVault::SetUp();
    // The first thought of the vault, which the drafts below cite as [t1].
    add_thought(EntryKind::Decision, "Use larch for the walls.");
  }
  Result<std::string> approve(const std::string& id) { return approve_generation(vault_, vault_.actor, id); }
  // Reports a failure without ending the test and returns an empty id, so the checks that follow
  // fail instead of reading an absent value.
  std::string approved(const std::string& id) {
    auto notebook = approve(id);
    EXPECT_TRUE(notebook) << notebook.error().display();
    return notebook.value_or("");
  }
  // Null reads as "-" and numbers are cast to text, so one helper serves all columns. `col` may
  // also be an expression, such as "body || rev".
  std::string column(const std::string& table, const std::string& id, const std::string& col) {
    return text("SELECT CAST(COALESCE(" + col + ", '-') AS TEXT) FROM " + table + " WHERE id = " + sql_quote(id));
  }
  std::string status(const std::string& section_id) {
    return column("exploration_note_proposals", section_id, "status");
  }
  // "title@position<parent title" of a notebook's live notes, by parent then position.
  std::string notes(const std::string& notebook_id) {
    // The first sort key is 0 for top-level notes and 1 for nested ones, so the top level comes
    // first and children follow in the order of their parents.
    return text("SELECT group_concat(x, ' ') FROM (SELECT n.title || '@' || n.position || '<' || "
                "COALESCE(p.title, 'top') AS x FROM exploration_notes n LEFT JOIN exploration_notes p ON "
                "p.id = n.parent_id WHERE n.exploration_id = " + sql_quote(notebook_id) +
                " AND n.deleted_at IS NULL ORDER BY n.parent_id IS NOT NULL, p.position, n.position)");
  }
  // Everything a refused approval must leave as it was.
  std::string snapshot() {
    // Rows an approval updates are listed with their status or rev, and tables it adds to are
    // counted, so both kinds of write show. The COALESCE calls matter: joining a null would make
    // the whole line null, and group_concat would drop it.
    return text("SELECT (SELECT group_concat(id || status || COALESCE(decided_at, '') || COALESCE(result_note_id, ''), "
                "',') FROM exploration_note_proposals) || '|' || (SELECT group_concat(id || status || rev, ',') FROM "
                "exploration_generations) || '|' || (SELECT COUNT(*) FROM exploration_notes) || '|' || "
                "(SELECT group_concat(title || rev, ',') FROM exploration_notes) || '|' || "
                "(SELECT COUNT(*) FROM explorations) || '|' || (SELECT COUNT(*) FROM exploration_note_sources) || '|' || "
                "(SELECT COUNT(*) FROM exploration_contexts) || '|' || (SELECT COUNT(*) FROM change_log)");
  }
  void expect_refused(const std::string& id, const std::string& message) {
    const std::string before = snapshot();
    // Clears what the setup produced, so a batch found below can come from nothing but the refused
    // approval.
    batches_.clear();
    auto refused = approve(id);
    ASSERT_FALSE(refused) << *refused;
    EXPECT_EQ(refused.error().text(), message);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(batches_.empty());
  }
  // Writes the columns straight to the table, which lets a test set a state without going through
  // the services.
  void set(const std::string& section_id, const std::string& assignments) {
    must_exec(db(), "UPDATE exploration_note_proposals SET " + assignments + " WHERE id = " + sql_quote(section_id));
  }
  // Goes through the real arranging service, so the positions approval reads are stored the way
  // the application stores them.
  void arrange(const std::string& section_id, const std::optional<std::string>& parent, int64_t index) {
    auto moved = write_tx(vault_, [&](WriteTx& tx) { return arrange_proposal_section(tx, section_id, parent, index); });
    ASSERT_TRUE(moved) << moved.error().display();
  }
};

TEST_F(Approval, ANewNotebookTakesTheDraftsTitleAndItsOutline) {
  struct Case {
    std::string edited_title;  // "-" for none
    std::string notebook_title;
  };
  // Without an edit the draft's own title is used; runs of spaces and line breaks shrink to one
  // space; a title of white space alone becomes "Untitled notebook".
  const Case cases[] = {{"-", "Shed"}, {"  Shed\n   and  \r\n tools ", "Shed and tools"}, {" \n ", "Untitled notebook"}};
  for (const Case& c : cases) {
    // `false` asks for a draft that makes a new notebook, `true` for one that updates the notebook
    // "nb".
    const std::string id = draft("# Shed\n## Walls\nLarch [t1].\n## Roof\nFelt [t1].\n## Door\nOak [t1].\n", false);
    if (c.edited_title != "-")
      must_exec(db(), "UPDATE exploration_generations SET edited_title = " + sql_quote(c.edited_title) +
                          " WHERE id = " + sql_quote(id));
    // Door moves under Walls at index 0, so the notes expected below are Walls 0 and Roof 1 at the
    // top, with Door starting again at 0 inside Walls.
    arrange(section(id, "Door"), section(id, "Walls"), 0);
    const std::string notebook = approved(id);
    EXPECT_EQ(column("explorations", notebook, "title"), c.notebook_title);
    EXPECT_EQ(column("explorations", notebook, "destination"), "-");
    EXPECT_EQ(column("explorations", notebook, "origin_kind"), "user");
    EXPECT_EQ(notes(notebook), "Walls@0<top Roof@1<top Door@0<Walls");
    EXPECT_EQ(column("exploration_generations", id, "status"), "applied");
    EXPECT_EQ(column("exploration_generations", id, "exploration_id"), notebook);
    // The sections had no notebook while the draft was pending; approval gives the new notebook's
    // id to all three.
    EXPECT_EQ(count("SELECT COUNT(*) FROM exploration_note_proposals WHERE generation_id = " + sql_quote(id) +
                    " AND exploration_id = " + sql_quote(notebook) + " AND status = 'accepted'"),
              3);
  }
}

TEST_F(Approval, AnUneditedNoteIsTheModelsAndAnEditedOneTheUsers) {
  const std::string id = draft("# Shed\n## Walls\nLarch [t1].\n## Roof\nFelt [t1].\n", false);
  set(section(id, "Roof"), "edited_body = 'Slate.'");
  // Remembers where the log ends, so the check further down sees just the changes of the approval.
  const int64_t seq_before = count("SELECT MAX(seq) FROM change_log");
  batches_.clear();
  const std::string notebook = approved(id);
  struct Expect {
    std::string title, body, status, origin, revision_actor;
    bool hashed;
  };
  // The [t1] mark is gone from the stored text, so "Larch [t1]." becomes "Larch.". The note left
  // as proposed has a hash and the model's signature; the edited one has neither.
  const Expect expected[] = {{"Walls", "Larch.", "accepted", "assistant anthropic/model-a", "assistant anthropic/model-a", true},
                             {"Roof", "Slate.", "accepted_edited", "user ", "user ", false}};
  for (const Expect& e : expected) {
    const std::string s = section(id, e.title);
    const std::string note = column("exploration_note_proposals", s, "result_note_id");
    EXPECT_EQ(status(s), e.status);
    EXPECT_EQ(column("exploration_notes", note, "body"), e.body);
    EXPECT_EQ(column("exploration_notes", note, "origin_kind || ' ' || origin_identity"), e.origin);
    EXPECT_EQ(column("exploration_notes", note, "generated_hash"), e.hashed ? note_text_hash(e.title, e.body) : "-");
    EXPECT_EQ(text("SELECT actor_kind || ' ' || actor_identity FROM exploration_note_revisions WHERE note_id = " +
                   sql_quote(note)),
              e.revision_actor);
    // The source rows are signed by the user for both notes, since they record the approval and
    // not the writing.
    EXPECT_EQ(text("SELECT group_concat(source_type || ':' || source_rev || ':' || context_id || ':' || actor_kind) "
                   "FROM exploration_note_sources WHERE note_id = " + sql_quote(note)),
              "entry:1:" + context_ + ":user");
    EXPECT_EQ(column("exploration_note_proposals", s, "decided_kind"), "user");
  }
  // Nobody had opened this draft, so approval fills in seen_at with its own time.
  EXPECT_EQ(column("exploration_generations", id, "seen_at"), std::to_string(kNow));
  // Four changes are logged: the notebook, two notes and the draft. The user signs them all, even
  // for the note whose revision names the model; the context link is not logged.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || actor_kind, ', ') FROM (SELECT * FROM change_log "
                 "WHERE seq > " + std::to_string(seq_before) + " ORDER BY seq)"),
            "exploration user, exploration_note user, exploration_note user, generation user");
  // The whole approval arrives as a single batch because it is one write.
  ASSERT_EQ(batches_.size(), 1u);
  // The mark equals the last note's change and not the draft's closing change, which comes one
  // step later.
  EXPECT_EQ(count("SELECT synced_seq FROM exploration_contexts WHERE exploration_id = " + sql_quote(notebook)),
            count("SELECT MAX(seq) FROM change_log WHERE entity_type = 'exploration_note'"));
}

TEST_F(Approval, AReplacementOfANoteChangedSinceGoesStaleAndLeavesItAlone) {
  // {n1} and {n2} in the headings tie the sections to the notes "n1-id" and "n2-id", which they
  // replace.
  const std::string id = draft("# Shed\n## Timber {n1}\nLarch, treated [t1].\n## Base {n2}\nGravel, 30 cm [t1].\n",
                               true);
  // Saving after the draft was made raises the note's rev above the section's base rev.
  ASSERT_TRUE(save_note(vault_, "n1-id", NotePatch{std::nullopt, std::string("Larch, oiled."), std::nullopt}, true));
  EXPECT_EQ(approved(id), "nb");
  EXPECT_EQ(status(section(id, "Timber")), "stale");
  EXPECT_EQ(column("exploration_note_proposals", section(id, "Timber"), "result_note_id"), "-");
  // A stale section has no resulting note but still learns which notebook it was decided for.
  EXPECT_EQ(column("exploration_note_proposals", section(id, "Timber"), "exploration_id"), "nb");
  EXPECT_EQ(column("exploration_notes", "n1-id", "body"), "Larch, oiled.");
  EXPECT_EQ(status(section(id, "Base")), "accepted");
  // The expected text is the body "Gravel, 30 cm." followed directly by rev 2.
  EXPECT_EQ(column("exploration_notes", "n2-id", "body || rev"), "Gravel, 30 cm.2");
  EXPECT_EQ(column("exploration_generations", id, "status"), "partly_applied");

  // Decided, a section is judged by what approval stored, not by the notes as they are now.
  ASSERT_TRUE(save_note(vault_, "n2-id", NotePatch{std::nullopt, std::string("Gravel, my way."), std::nullopt}, true));
  auto view = get_conversion(*vault_.shared, id);
  ASSERT_TRUE(view) << view.error().display();
  // Base has been edited since it was applied, so comparing it with the note as it is now would
  // wrongly show it as stale too.
  for (const SectionView& s : view->sections) EXPECT_EQ(s.stale, s.title == "Timber") << s.title;
}

TEST_F(Approval, AReplacementOfTheUsersEditsNeedsTheAcceptanceOfThatChange) {
  // This edit comes before the draft, so the replacement is not stale; it is marked as replacing
  // the user's own text instead.
  ASSERT_TRUE(save_note(vault_, "n1-id", NotePatch{std::nullopt, std::string("Larch, my way."), std::nullopt}, true));
  const std::string id = draft("# Shed\n## Timber {n1}\nLarch, treated [t1].\n## Base {n2}\nGravel, 30 cm [t1].\n",
                               true);
  const std::string timber = section(id, "Timber");
  // A section that would replace the user's edits starts left out, so the test has to include it
  // by hand.
  EXPECT_EQ(column("exploration_note_proposals", timber, "included"), "0");
  const std::string refusal = "\u201CTimber\u201D replaces a note you edited: look at the change and accept it, or leave it out";
  set(timber, "included = 1");
  // The first refusal: the section is included, but no acceptance is stored.
  expect_refused(id, refusal);
  const std::string base = column("exploration_note_proposals", timber, "base_hash");
  set(timber, "accepted_diff_hash = " + sql_quote(accepted_diff_hash(base, "Timber", "Larch, treated.")));
  set(timber, "edited_title = '  Timber '");
  // The second refusal: an acceptance is stored, but the edited title changes what it is compared
  // with. The message trims "  Timber " before quoting it.
  expect_refused(id, "\u201CTimber\u201D replaces a note you edited: look at the change and accept it, or leave it out");
  set(timber, "edited_title = NULL");
  // With the edit removed, the text matches the accepted change again and the stored acceptance
  // holds.
  EXPECT_EQ(approved(id), "nb");
  EXPECT_EQ(status(timber), "accepted");
  EXPECT_EQ(column("exploration_notes", "n1-id", "body"), "Larch, treated.");
  // The user's own wording remains in the note's revisions after it has been replaced.
  EXPECT_EQ(count("SELECT COUNT(*) FROM exploration_note_revisions WHERE note_id = 'n1-id' AND body = 'Larch, my way.'"),
            1);
}

TEST_F(Approval, ASectionWhoseParentWasLeftOutGoesUnderTheNearestAppliedAncestor) {
  const std::string id = draft("# Shed\n## A\nOne [t1].\n## B\nTwo [t1].\n## C\nThree [t1].\n## D\nFour [t1].\n", false);
  // Three moves build a chain of A, B, C and D, each nested in the one before.
  arrange(section(id, "B"), section(id, "A"), 0);
  arrange(section(id, "C"), section(id, "B"), 0);
  arrange(section(id, "D"), section(id, "C"), 0);
  set(section(id, "B"), "included = 0");
  set(section(id, "C"), "included = 0");
  const std::string notebook = approved(id);
  // C and B have no notes, so D's search passes both and ends at A, where D becomes the first
  // child.
  EXPECT_EQ(notes(notebook), "A@0<top D@0<A");
  EXPECT_EQ(status(section(id, "B")), "rejected");
  // A rejected section gets no notebook id, unlike a stale one.
  EXPECT_EQ(column("exploration_note_proposals", section(id, "B"), "exploration_id"), "-");
}

TEST_F(Approval, ANoteBesideTheUsersNoteTakesTheNextPlaceAndMovesTheRestDown) {
  // Moving this note to 3 leaves position 2 empty, which shows that approval shifts the later
  // notes without closing gaps.
  must_exec(db(), "UPDATE exploration_notes SET position = 3 WHERE id = 'n3-id'");
  shed_note("n4-id", "Paint", "Green.", false, 4);
  shed_note("n5-id", "Door", "Oak.", false, 5);
  shed_note("n6-id", "Hinges", "Brass.", false, 0, "n5-id");
  const std::string id = draft("# Shed\n## My list {n3}\nScrews, hinges and a lock [t1].\n", true);
  batches_.clear();
  EXPECT_EQ(approved(id), "nb");
  // The new note takes 4, one after its neighbour at 3; Paint moves from 4 to 5 and Door from 5 to
  // 6. Hinges stays at 0 because it is nested under Door and not a sibling.
  EXPECT_EQ(notes("nb"), "Timber@0<top Base@1<top My list@3<top My list@4<top Paint@5<top Door@6<top Hinges@0<Door");
  // Just the two shifted notes gain a rev; the neighbour and the nested note keep rev 1.
  EXPECT_EQ(text("SELECT group_concat(id || ':' || rev, ' ') FROM (SELECT id, rev FROM exploration_notes WHERE id IN "
                 "('n3-id', 'n4-id', 'n5-id', 'n6-id') ORDER BY id)"),
            "n3-id:1 n4-id:2 n5-id:2 n6-id:1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log WHERE entity_type = 'exploration_note' AND entity_id IN "
                  "('n4-id', 'n5-id') AND rev = 2"),
            2);
}

TEST_F(Approval, ADeletedNotebookIsRefusedUntilItIsRestored) {
  const std::string id = draft("# Shed\n## Shelf\nPine [t1].\n", true);
  must_exec(db(), "UPDATE explorations SET deleted_at = 5 WHERE id = 'nb'");
  expect_refused(id, std::string(kUpdatedNotebookDeleted));
  must_exec(db(), "UPDATE explorations SET deleted_at = NULL WHERE id = 'nb'");
  // The same draft goes through once the notebook is live again, so the refusal left it open for
  // review.
  EXPECT_EQ(approved(id), "nb");
}

TEST_F(Approval, ARemovedLinkToTheContextComesBack) {
  // A link that was removed at time 2 and last synced at change 3.
  must_exec(db(), "INSERT INTO exploration_contexts(id, exploration_id, context_id, synced_seq, created_at, updated_at, "
                  "deleted_at) VALUES ('link', 'nb', " + sql_quote(context_) + ", 3, 1, 1, 2)");
  const std::string id = draft("# Shed\n## Shelf\nPine [t1].\n", true);
  EXPECT_EQ(approved(id), "nb");
  // "live:2:1" reads as: no longer deleted, rev raised from 1 to 2, and a true comparison, meaning
  // the mark equals the newest change other than the draft's own.
  EXPECT_EQ(column("exploration_contexts", "link", "COALESCE(deleted_at, 'live') || ':' || rev || ':' || "
                   "(synced_seq = (SELECT MAX(seq) FROM change_log WHERE entity_type <> 'generation'))"),
            "live:2:1");
}

TEST_F(Approval, ADecidedDraftOrOneWithNothingIncludedIsRefused) {
  const std::string id = draft("# Shed\n## Walls\nLarch [t1].\n## Roof\nFelt [t1].\n", false);
  set(section(id, "Walls"), "included = 0");
  set(section(id, "Roof"), "included = 0");
  expect_refused(id, std::string(kEverySectionLeftOut));
  set(section(id, "Roof"), "included = 1");
  approved(id);
  // The first approval took the draft out of review, so a second try is turned away by its status
  // and cannot write the notes twice.
  expect_refused(id, std::string(kOnlyReviewApproved));
  auto unknown = approve("no-such");
  ASSERT_FALSE(unknown);
  // display() puts the kind of error before the message, while the refusals above compare text(),
  // which holds the message alone.
  EXPECT_EQ(unknown.error().display(), "not found: conversion no-such");
}

TEST_F(Approval, ADamagedSourceListFailsTheWholeApproval) {
  const std::string id = draft("# Shed\n## Walls\nLarch [t1].\n", false);
  // Without this the table would reject the change to `sources` made next.
  must_exec(db(), "DROP TRIGGER exploration_note_proposals_written_immutable");
  set(section(id, "Walls"), "sources = '[{\"tag\":1}]'");
  const std::string before = snapshot();
  auto refused = approve(id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "serialization");
  // Approval reads a section's sources after writing its note, so an equal snapshot shows that the
  // notebook and the note were rolled back.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Approval, OnlyAnOpenDraftInReviewIsArranged) {
  const std::string id = draft("# Shed\n## Walls\nLarch [t1].\n## Roof\nFelt [t1].\n", false);
  const std::string roof = section(id, "Roof");
  // A fresh attempt at the same move for each state, with its result returned so that the caller
  // can look at the error.
  auto move = [&] {
    return write_tx(vault_, [&](WriteTx& tx) { return arrange_proposal_section(tx, roof, section(id, "Walls"), 0); });
  };
  struct Case {
    std::string setup, undo, code, text;
  };
  const Case cases[] = {
      {"UPDATE exploration_generations SET archived_at = 3", "UPDATE exploration_generations SET archived_at = NULL",
       "invalid", "this proposal is archived: bring it back first"},
      {"UPDATE exploration_generations SET status = 'stopped'", "UPDATE exploration_generations SET status = 'review'",
       "invalid", "this draft can no longer be changed"},
  };
  for (const Case& c : cases) {
    must_exec(db(), c.setup + " WHERE id = " + sql_quote(id));
    const std::string before = snapshot();
    auto refused = move();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), c.code);
    EXPECT_EQ(refused.error().text(), c.text);
    EXPECT_EQ(snapshot(), before);
    // Puts the draft back, so the next case differs from an open draft in one column alone.
    must_exec(db(), c.undo + " WHERE id = " + sql_quote(id));
  }
  approved(id);
  auto decided = move();
  ASSERT_FALSE(decided);
  // Once decided, the section is no longer among those that can be arranged, so it is reported as
  // not found and not as closed.
  EXPECT_EQ(decided.error().display(), "not found: draft section " + roof);
}

TEST_F(Approval, ANoteTellsTheSourcesOfItsLatestSaveOnly) {
  const std::string first = draft("# Shed\n## Timber {n1}\nLarch, treated [t1].\n", true);
  EXPECT_EQ(approved(first), "nb");
  const std::string second_thought = add_thought(EntryKind::Fact, "Oil lasts two years.");
  // The note still holds the text of the first approval, which the user never touched, so this
  // replacement needs no acceptance.
  const std::string second = draft("# Shed\n## Timber {n1}\nLarch, oiled [t2].\n", true);
  EXPECT_EQ(approved(second), "nb");
  auto provenance = note_provenance(vault_, "n1-id");
  ASSERT_TRUE(provenance) << provenance.error().display();
  EXPECT_EQ(provenance->generation_id, second);
  EXPECT_TRUE(provenance->untouched);
  // The second save cites [t2] alone; the thought cited by the first save must not appear here.
  ASSERT_EQ(provenance->sources.size(), 1u);
  EXPECT_EQ(provenance->sources[0].source_id, second_thought);
}

// Covers drafts proposed by an application, where no conversion request exists to name the writer.
class ProposalApproval : public testing::ProposalTestVault {};

TEST_F(ProposalApproval, AProposalIsSignedByItsApplicationAndKeepsAnOldSyncMark) {
  const std::string t = thought(shared_, "Pack the installer");
  // The second note names its parent by "a", the id given inside the proposal, and ends up under
  // the note made from it.
  const std::string id = propose(Json{{"title", "Release notes"},
                                      {"notes",
                                       {{{"id", "a"}, {"title", "Steps"}, {"text", "Build, sign."}, {"sources", {t}}},
                                        {{"id", "b"}, {"title", "Sign"}, {"text", "With the key."}, {"parent", "a"},
                                         {"sources", {t}}}}}});
  ASSERT_FALSE(id.empty());
  // Archiving leaves the status in review, so this reaches the separate check for archived
  // proposals.
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 7 WHERE id = '" + id + "'");
  auto archived = approve_generation(vault_, vault_.actor, id);
  ASSERT_FALSE(archived);
  EXPECT_EQ(archived.error().text(), "this proposal is archived: bring it back first");
  must_exec(db(), "UPDATE exploration_generations SET archived_at = NULL WHERE id = '" + id + "'");
  // The expected signature "mcp/Example assistant" joins the provider and the application's name,
  // as draft_writer does for a proposal.
  auto notebook = approve_generation(vault_, vault_.actor, id);
  ASSERT_TRUE(notebook) << notebook.error().display();
  // In the order the notes were written; a read index may hand the rows over in another.
  EXPECT_EQ(text("SELECT group_concat(line, ', ') FROM (SELECT title || '<' || COALESCE((SELECT title FROM "
                 "exploration_notes p WHERE p.id = n.parent_id), 'top') || ' ' || origin_identity AS line FROM "
                 "exploration_notes n WHERE exploration_id = '" + *notebook + "' ORDER BY n.rowid)"),
            "Steps<top mcp/Example assistant, Sign<Steps mcp/Example assistant");
  // A new link made from a proposal has no sync mark, whereas a conversion's link records the
  // newest change.
  EXPECT_EQ(text("SELECT COALESCE(synced_seq, 'null') FROM exploration_contexts WHERE exploration_id = '" + *notebook +
                 "'"),
            "null");
}

}  // namespace
}  // namespace mor
