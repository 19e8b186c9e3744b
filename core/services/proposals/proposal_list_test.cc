/*
 * Checks the proposal lists, notices and unread counts together with the shelf writes that change
 * them. Each test makes proposals in a test vault, alters them through a shelf write or by direct
 * SQL where no such write fits, and reads them back through the public list functions. Several
 * tests read the context list, the notices and the counts after the same change, because each
 * applies its own conditions to the same rows. The size of batches_ tells a write that changed
 * something from one that found nothing to do.
 */
#include "core/services/proposals/proposal_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/services/proposals/proposal_json.h"
#include "core/services/proposals/proposal_shelf.h"
#include "core/services/proposals/proposal_test_vault.h"

namespace mor {
namespace {

using testing::must_exec;

class ProposalLists : public testing::ProposalTestVault {
 protected:
  void SetUp() override {
    // The base prepares its vault and contexts before a thought is added to each of the two.
    // first_ belongs to shared_ and second_ to other_, so the sources a proposal cites decide
    // which contexts it draws on.
    ProposalTestVault::SetUp();
    first_ = thought(shared_, "Pack the installer");
    second_ = thought(other_, "Pick the next book");
  }
  // A proposal of one note citing `sources`; its title tells proposals apart.
  std::string propose_note(const std::string& title, Json sources, const std::string& note_title = "Plan",
                           const std::string& text = "What to do next.") {
    return propose(Json{{"title", title},
                        {"notes", {{{"title", note_title}, {"text", text}, {"sources", std::move(sources)}}}}});
  }
  // A failed read marks the test as failed and then gives an empty list, so a check for emptiness
  // may still pass after an error but the test does not.
  std::vector<ProposalListItem> listed(const std::string& context_id, bool include_archived = false) {
    auto items = context_proposals(vault_, context_id, include_archived);
    EXPECT_TRUE(items) << items.error().display();
    return items ? *items : std::vector<ProposalListItem>{};
  }
  std::vector<std::string> ids(const std::vector<ProposalListItem>& items) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(item.id);
    return out;
  }
  std::vector<std::string> notice_ids() {
    auto notices = proposal_notices(vault_);
    EXPECT_TRUE(notices) << notices.error().display();
    return notices ? ids(*notices) : std::vector<std::string>{};
  }
  std::string counts() {
    auto counts = proposal_unread_counts(vault_);
    EXPECT_TRUE(counts) << counts.error().display();
    // The query promises no order, so the map sorts the names. One unread proposal on both
    // contexts gives "other=1 shared=1 " with the trailing space, and no rows give an empty
    // string. A context other than these two appears under its own id.
    std::map<std::string, int64_t> by_name;
    for (const auto& c : *counts) by_name[c.context_id == shared_ ? "shared" : c.context_id == other_ ? "other" : c.context_id] = c.unread;
    std::string out;
    for (const auto& [name, n] : by_name) out += name + "=" + std::to_string(n) + " ";
    return out;
  }
  // A generation row like `model`'s, written directly: a conversion, or a
  // proposal with no sections; with its origin context row when `provider` is mcp.
  std::string copy_generation(const std::string& model, const std::string& id, const std::string& provider,
                              int64_t created_at) {
    // The copy is always in review, and seen_at and archived_at are not carried over, so a copy of
    // an archived model is active and unread. The model's sections are not copied either.
    must_exec(db(), "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, "
                    "requested_model, title, created_at, updated_at) SELECT '" + id + "', context_id, method, scope, "
                    "'review', '" + provider + "', requested_model, title, " + std::to_string(created_at) + ", " +
                    std::to_string(created_at) + " FROM exploration_generations WHERE id = '" + model + "'");
    // The context list finds proposals through this table, so without the row the copy would be
    // missing from listed(shared_).
    if (provider == "mcp")
      must_exec(db(), "INSERT INTO exploration_generation_contexts(generation_id, context_id, role, position, "
                      "created_at) VALUES ('" + id + "', '" + shared_ + "', 'origin', 0, 1)");
    return id;
  }
  // Runs the body in a write transaction on vault_, whose actor is the user. Tests of other actors
  // open their own vault with assistant().
  template <class Body>
  auto write(Body&& body) {
    return write_tx(vault_, [&](WriteTx& tx) { return body(tx); });
  }
  std::string first_;
  std::string second_;
};

TEST_F(ProposalLists, AProposalOnTwoContextsIsListedAndCountedUnderBoth) {
  std::string id = propose_note("Both sides", {first_, second_});
  for (const std::string& context : {shared_, other_}) {
    auto items = listed(context);
    ASSERT_EQ(items.size(), 1u);
    // Comparing dumps makes the key order count as well as the values. The expected array is the
    // same for both contexts: the origin stays first even when the list of the contributing
    // context is read.
    EXPECT_EQ(proposal_list_json(items)[0]["contexts"].dump(),
              OrderedJson::array({{{"context_id", shared_}, {"title", "Build a desktop app"}, {"role", "origin"},
                                   {"state", nullptr}},
                                  {{"context_id", other_}, {"title", "Reading club"}, {"role", "contributing"},
                                   {"state", nullptr}}})
                  .dump());
  }
  const ProposalListItem item = listed(shared_)[0];
  EXPECT_EQ(item.id, id);
  EXPECT_EQ(item.title, "Both sides");
  EXPECT_EQ(item.client, "Example assistant");
  EXPECT_EQ(item.status, "review");
  EXPECT_TRUE(item.unread);
  EXPECT_FALSE(item.archived);
  EXPECT_EQ(item.origin_context_id, shared_);
  EXPECT_EQ(item.origin_context_title, "Build a desktop app");
  EXPECT_EQ(item.sections, 1);
  EXPECT_EQ(item.preview, "Plan: What to do next.");
  EXPECT_FALSE(item.updates);
  EXPECT_EQ(item.notebook_id, std::nullopt);
  EXPECT_EQ(counts(), "other=1 shared=1 ");
  EXPECT_EQ(notice_ids(), std::vector<std::string>{id});
  // A context without proposals and one that does not exist both give an empty list, not an error.
  EXPECT_TRUE(listed(hidden_).empty());
  EXPECT_TRUE(listed("no-such-context").empty());
}

TEST_F(ProposalLists, OpeningAProposalEndsItsNoticeOnceAndForAll) {
  std::string id = propose_note("Seen once", {first_});
  // Drops what proposing the note left behind, so the sizes below count only the calls that mark
  // it seen.
  batches_.clear();
  auto seen = write([&](WriteTx& tx) { return mark_proposal_seen(tx, id); });
  ASSERT_TRUE(seen) << seen.error().display();
  EXPECT_TRUE(seen->seen_at.has_value());
  EXPECT_EQ(batches_.size(), 1u);
  // Being seen takes the proposal out of the notices and the counts, while the context list keeps
  // it with unread turned off.
  EXPECT_TRUE(notice_ids().empty());
  EXPECT_EQ(counts(), "");
  ASSERT_EQ(listed(shared_).size(), 1u);
  EXPECT_FALSE(listed(shared_)[0].unread);

  // The second call finds seen_at set and returns the stored row: the first time stands, rev does
  // not rise and no further batch appears.
  auto again = write([&](WriteTx& tx) { return mark_proposal_seen(tx, id); });
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(again->seen_at, seen->seen_at);
  EXPECT_EQ(again->rev, seen->rev);
  EXPECT_EQ(batches_.size(), 1u);
}

TEST_F(ProposalLists, ArchivingMovesAProposalOffTheActiveListAndBack) {
  std::string id = propose_note("Set aside", {first_});
  // Reads rev straight from the table, so the check does not lean on what the write returned.
  auto rev_of = [&] { return count("SELECT rev FROM exploration_generations WHERE id = '" + id + "'"); };
  const int64_t before = rev_of();
  batches_.clear();
  // The proposal is already active, so asking for that again must leave rev alone and send no
  // batch.
  auto unchanged = write([&](WriteTx& tx) { return set_proposal_archived(tx, id, false); });
  ASSERT_TRUE(unchanged) << unchanged.error().display();
  EXPECT_EQ(rev_of(), before);
  EXPECT_TRUE(batches_.empty());

  // A real change raises rev by exactly one. From then on the proposal shows only when archived
  // ones are asked for, and neither the notices nor the counts include it.
  ASSERT_TRUE(write([&](WriteTx& tx) { return set_proposal_archived(tx, id, true); }));
  EXPECT_EQ(rev_of(), before + 1);
  EXPECT_TRUE(listed(shared_).empty());
  EXPECT_EQ(ids(listed(shared_, true)), std::vector<std::string>{id});
  EXPECT_TRUE(listed(shared_, true)[0].archived);
  EXPECT_TRUE(notice_ids().empty());
  EXPECT_EQ(counts(), "");

  // Even a saved proposal comes back from the Archive.
  notebook("nb-1", "Release plan");
  // Both columns are needed for the check below, since list_proposals gives a notebook_id only for
  // an applied or partly applied proposal.
  must_exec(db(), "UPDATE exploration_generations SET status = 'applied', exploration_id = 'nb-1' WHERE id = '" +
                      id + "'");
  auto back = write([&](WriteTx& tx) { return set_proposal_archived(tx, id, false); });
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_FALSE(back->archived_at.has_value());
  ASSERT_EQ(listed(shared_).size(), 1u);
  EXPECT_EQ(listed(shared_)[0].notebook_id, std::optional<std::string>("nb-1"));
  // One batch for archiving and one for bringing back. The call that changed nothing and the
  // direct SQL add none.
  EXPECT_EQ(batches_.size(), 2u);
}

TEST_F(ProposalLists, DeletingKeepsTheProposalAsADiscardedRecord) {
  std::string id = propose(Json{{"notes",
                                 {{{"id", "a"}, {"title", "One"}, {"text", "First."}, {"sources", {first_}}},
                                  {{"id", "b"}, {"title", "Two"}, {"text", "Second."}, {"sources", {first_}}}}}});
  // Archived by hand to show that deletion looks at the status and not at the archive. This is
  // also why the proposal is listed below only with archived ones included.
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 5 WHERE id = '" + id + "'");
  ASSERT_TRUE(write([&](WriteTx& tx) { return delete_proposal(tx, id); }));
  // The proposal had never been opened, so its seen_at can only come from the deletion itself.
  EXPECT_EQ(text("SELECT status || '|' || (seen_at IS NOT NULL) || '|' || (decided_at IS NOT NULL) FROM "
                 "exploration_generations WHERE id = '" + id + "'"),
            "discarded|1|1");
  // The fields are status, kind of decider, identity, whether a time is set, and rev. Both
  // sections must be rejected, and their rev is still 1 because the deletion raises only the
  // generation's.
  EXPECT_EQ(text("SELECT group_concat(status || ':' || decided_kind || ':' || decided_identity || ':' || "
                 "(decided_at IS NOT NULL) || ':' || rev, ',') FROM exploration_note_proposals WHERE generation_id = '" +
                 id + "'"),
            "rejected:user::1:1,rejected:user::1:1");
  ASSERT_EQ(listed(shared_, true).size(), 1u);
  EXPECT_EQ(listed(shared_, true)[0].status, "discarded");
  EXPECT_EQ(listed(shared_, true)[0].notebook_id, std::nullopt);

  // The first deletion left the status at discarded, so the second is refused: only a proposal in
  // review can be deleted.
  auto twice = write([&](WriteTx& tx) { return delete_proposal(tx, id); });
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().text(), kOnlyWaitingProposalDeleted);
}

TEST_F(ProposalLists, TheWritesRefuseAConversionAndAnyoneButTheUser) {
  std::string id = propose_note("Someone else", {first_});
  Vault helper = assistant();
  auto as_helper = [&](auto&& body) { return write_tx(helper, [&](WriteTx& tx) { return body(tx); }); };
  // The proposal exists and is in review, so the actor is the only ground for refusing these three
  // calls.
  EXPECT_EQ(as_helper([&](WriteTx& tx) { return mark_proposal_seen(tx, id); }).error().text(),
            "only you can open a proposal");
  EXPECT_EQ(as_helper([&](WriteTx& tx) { return set_proposal_archived(tx, id, true); }).error().text(),
            "only you can archive a proposal");
  EXPECT_EQ(as_helper([&](WriteTx& tx) { return delete_proposal(tx, id); }).error().text(),
            "only you can delete a proposal");

  // The copy differs from a proposal in its provider. The user passes the actor check, so it is
  // the provider check that refuses each write.
  const std::string conversion = copy_generation(id, "conversion-2", "anthropic", 7);
  EXPECT_EQ(write([&](WriteTx& tx) { return mark_proposal_seen(tx, conversion); }).error().text(), kNotAProposal);
  EXPECT_EQ(write([&](WriteTx& tx) { return set_proposal_archived(tx, conversion, true); }).error().text(),
            kNotAProposal);
  EXPECT_EQ(write([&](WriteTx& tx) { return delete_proposal(tx, conversion); }).error().text(), kNotAProposal);
  // An unknown id fails while the row is being read, before the provider is looked at, so the
  // message carries the id instead of kNotAProposal.
  auto missing = write([&](WriteTx& tx) { return delete_proposal(tx, "nothing"); });
  EXPECT_EQ(missing.error().text(), "conversion nothing");
  // Counted over all generations, so neither the proposal nor the conversion was marked by a
  // refused call.
  EXPECT_EQ(count("SELECT COUNT(*) FROM exploration_generations WHERE seen_at IS NOT NULL OR archived_at IS NOT NULL"),
            0);
}

TEST_F(ProposalLists, AProposalWhoseContextsAreAllDeletedStillCountsButRaisesNoNotice) {
  std::string id = propose_note("Orphan", {first_});
  // The notices need at least one context that is not deleted, while the counts never look at the
  // contexts table. The same proposal therefore leaves one and stays in the other.
  must_exec(db(), "UPDATE contexts SET deleted_at = 9 WHERE id = '" + shared_ + "'");
  EXPECT_TRUE(notice_ids().empty());
  EXPECT_EQ(counts(), "shared=1 ");
  ASSERT_EQ(listed(shared_).size(), 1u);
  EXPECT_EQ(listed(shared_)[0].contexts[0].state, std::optional<std::string>("deleted"));

  // With the deletion undone and the context archived instead, the notice returns, since only
  // deletion silences it.
  must_exec(db(), "UPDATE contexts SET deleted_at = NULL, archived_at = 9 WHERE id = '" + shared_ + "'");
  EXPECT_EQ(notice_ids(), std::vector<std::string>{id});
  EXPECT_EQ(listed(shared_)[0].contexts[0].state, std::optional<std::string>("archived"));
}

TEST_F(ProposalLists, ThePreviewForetellsTheFirstNote) {
  const std::string id = propose_note("Preview", {first_});
  const std::string long_body(200, 'x');
  struct Case {
    std::string title;
    std::string body;
    std::string preview;
  };
  // The first case skips the leading blank lines and stops at the end of the first line of text.
  // The two long bodies show both limits: 140 characters when the title is blank, 110 after "Long:
  // ", each followed by an ellipsis. In the third, an empty edited title replaces the proposed
  // "Plan" because it is not NULL.
  const Case cases[] = {
      {"  Packaging ", "\n\nMake an installer.\nThen sign it.", "Packaging: Make an installer."},
      {" ", long_body, std::string(140, 'x') + "\u2026"},
      {"", "Short.", "Short."},
      {"Long", long_body, "Long: " + std::string(110, 'x') + "\u2026"},
  };
  for (const Case& c : cases) {
    // The user's edits stand in for what was proposed.
    auto edit = db().prepare("UPDATE exploration_note_proposals SET edited_title = ?1, edited_body = ?2 "
                             "WHERE generation_id = ?3");
    ASSERT_TRUE(edit);
    edit->bind(1, c.title).bind(2, c.body).bind(3, id);
    ASSERT_TRUE(edit->run());
    auto items = listed(shared_);
    ASSERT_EQ(items.size(), 1u);
    // The cases share one proposal, so the title is printed to tell which of them failed.
    EXPECT_EQ(items[0].preview, c.preview) << c.title;
  }
  // The root comes before its child, whatever their ids.
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 1 WHERE id = '" + id + "'");
  // The first proposal has just been archived, so this one is alone in the active list and index 0
  // must be it.
  propose(Json{{"notes",
                {{{"id", "root"}, {"title", "Root"}, {"text", "Top."}, {"sources", {first_}}},
                 {{"id", "kid"}, {"parent", "root"}, {"title", "Kid"}, {"text", "Below."}, {"sources", {first_}}}}}});
  EXPECT_EQ(listed(shared_)[0].preview, "Root: Top.");
  EXPECT_EQ(listed(shared_)[0].sections, 2);

  // The very late time puts the copy ahead of the proposal made above. It has an origin context
  // row, so it is listed, but no sections, so the preview is empty and the count 0.
  copy_generation(id, "empty-proposal", "mcp", 9'999'999'999'999);
  const auto items = listed(shared_);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "empty-proposal");
  EXPECT_EQ(items[0].preview, "");
  EXPECT_EQ(items[0].sections, 0);
}

TEST_F(ProposalLists, TheListHoldsTheTwoHundredNewestAndBreaksTiesById) {
  const std::string model = propose_note("Model", {first_});
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 1 WHERE id = '" + model + "'");
  // Pairs share a time; ids run against the times so the tie order shows.
  for (int i = 0; i < 201; ++i) {
    char id[16];
    // The ids fall as i rises: i = 0 gives p300 and i = 200 gives p100.
    std::snprintf(id, sizeof id, "p%03d", 300 - i);
    // Integer division makes the pairs: i = 198 and 199 both give 1099, for p102 and p101, while i
    // = 200 stands alone at 1100.
    copy_generation(model, id, "mcp", 1000 + i / 2);
  }
  auto items = listed(shared_);
  // There are 201 active copies and the model is archived, so exactly one row falls to the limit.
  ASSERT_EQ(items.size(), 200u);
  EXPECT_EQ(items[0].id, "p100");  // the newest, alone at its time
  EXPECT_EQ(items[1].id, "p101");  // then 1099: p101 before p102
  EXPECT_EQ(items[2].id, "p102");
  EXPECT_EQ(items[199].id, "p299");  // of the oldest pair (p299, p300) the greater id is cut
}

}  // namespace
}  // namespace mor
