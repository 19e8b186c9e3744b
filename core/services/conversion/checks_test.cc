/*
 * Tests the checks that decide whether a conversion may start, go on or be resumed, by building a
 * small vault state, damaging it and comparing the answer given. The fixture's world() writes
 * contexts, a thought, a notebook with a note and a conversion whose stored scope refers to them
 * all. Two tests run tables of cases, each with a function that changes a new world before the
 * check reads it back from the database. Several cases break two things at once, because the order
 * in which reasons are reported is part of what is tested. The remaining tests compare
 * destinations, refusal texts and the handling of missing sources directly.
 */
#include "core/services/conversion/checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/vault_operations.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::sql_quote;

// Each call gives a separate value, so a test can change one field of its copy and show whether
// that field alone makes the destination a different one.
Destination models() { return testing::test_destination(); }

// An origin and a further context, both with AI on and the destination
// allowed, a third context the user declined, a thought and a note gathered,
// and a running conversion over them.
struct World {
  // The ids are filled in by world(); declined is in the scope's contexts but not in its sources,
  // which is why deleting it later stops nothing.
  std::string origin, further, declined, thought, gen;
  // These are only stems: world() appends its number, so the second world of a test has "note-1-2"
  // and "nb-1-2".
  std::string note = "note-1", notebook = "nb-1";
};

// The case tables change the vault through a ConversionChecks reference from outside the class, so
// whatever their functions use has to be public here, including the inherited allow.
class ConversionChecks : public testing::ConversionTestVault {
 public:
  Vault& vault() { return vault_; }
  using ConversionTestVault::allow;

  // Stores an answer about the further context only. Connection, provider and reach are fixed, so
  // passing another endpoint is how a case makes an answer that belongs to a different
  // destination. The row id takes a growing counter, which lets one world hold several answers.
  void answer(const World& w, const std::string& decision, const std::string& endpoint = "https://models.example") {
    must_exec(db(), "INSERT INTO exploration_generation_approvals(id, generation_id, context_id, connection_id, "
                    "provider, endpoint, reach, decision, reason, created_at) VALUES (" +
                        sql_quote("answer-" + std::to_string(++rows_)) + ", " + sql_quote(w.gen) + ", " +
                        sql_quote(w.further) + ", 'conn-1', 'anthropic', " + sql_quote(endpoint) + ", 'remote', " +
                        sql_quote(decision) + ", '{}', " + std::to_string(rows_) + ")");
  }
  // Several worlds share one vault within a test, so every id and title carries the world's
  // number. The rows come first and the scope is then built from their ids, because the checks
  // compare the stored scope with the rows as they are now. Status is a parameter since a resume
  // needs a conversion that is no longer running.
  World world(const std::string& status = "running") {
    World w;
    std::string n = std::to_string(++worlds_);
    w.origin = ai_context("Origin " + n);
    w.further = ai_context("Further " + n);
    w.declined = context("Declined " + n);
    auto t = add_entry(vault_, NewEntry{w.origin, std::nullopt, EntryKind::Thought, "Gathered", std::nullopt});
    EXPECT_TRUE(t);
    w.thought = t->id;
    w.note += "-" + n;
    w.notebook += "-" + n;
    must_exec(db(), "INSERT INTO explorations(id, title, created_at, updated_at) VALUES (" + sql_quote(w.notebook) +
                        ", 'Plans', 1, 1)");
    must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) VALUES (" +
                        sql_quote(w.note) + ", " + sql_quote(w.notebook) + ", 'N', 'B', 0, 1, 1)");
    Scope scope;
    scope.context_id = w.origin;
    // The thought is listed under the origin and the note under the further context. Moving the
    // thought therefore contradicts its listed context, and the note is what makes the further
    // context matter. Tests index this list: position 1 is the thought.
    scope.items = {{"c1", "context", w.origin, 1, {w.origin}, "", false, false},
                   {"t1", "entry", w.thought, 1, {w.origin}, "thought", false, false},
                   {"n1", "exploration_note", w.note, 1, {w.further}, "", false, false}};
    scope.contexts = {{w.origin, Standing::Converted}, {w.further, Standing::Saved}, {w.declined, Standing::Declined}};
    scope.notebooks = {{w.notebook, "Plans", 1, 1, true, false, {w.further}}};
    // The declined context is left out here although it is listed above, so its state has no
    // bearing on whether the conversion may go on.
    scope.sources = {w.origin, w.further};
    w.gen = "gen-" + n;
    generation(w.gen, w.origin, status, "anthropic", 1, *scope_to_json(scope));
    return w;
  }
  // Loads the conversion afresh, so the check sees what the case changed. The word is copied into
  // a string to compare directly with the expected value. An empty result also comes back when the
  // check itself fails, but the expectation above has then already failed the test.
  std::optional<std::string> stop_reason_of(const World& w, const Destination& d = models()) {
    auto g = get_generation(db(), w.gen);
    EXPECT_TRUE(g) << g.error().display();
    auto reason = generation_stop_reason(db(), *g, d);
    EXPECT_TRUE(reason) << reason.error().display();
    return reason && *reason ? std::optional<std::string>(**reason) : std::nullopt;
  }
  void sql(const std::string& text) { must_exec(db(), text); }

  int worlds_ = 0;
};

// One change to a new world and the word expected afterwards; no reason means the conversion may
// go on.
struct StopCase {
  const char* name;
  std::function<void(ConversionChecks&, const World&)> change;
  std::optional<std::string> reason;
};

// The change functions return void because ASSERT_TRUE leaves the enclosing function with a plain
// return. A failed assertion inside one ends only that change, and the loop still goes on to the
// comparison.
TEST_F(ConversionChecks, AConversionStopsForTheFirstReasonFoundAndOnlyForOne) {
  // Any non-null time marks the origin as archived or deleted, so the number itself carries no
  // meaning.
  auto on = [](const World& w, const char* column) {
    return "UPDATE contexts SET " + std::string(column) + " = 7 WHERE id = " + sql_quote(w.origin);
  };
  const StopCase cases[] = {
      {"nothing changed", [](ConversionChecks&, const World&) {}, std::nullopt},
      {"the origin deleted, archived too", [&](ConversionChecks& t, const World& w) {
         // Both marks are set, and deletion has to be the one reported: the archived mark must not
         // hide it.
         t.sql(on(w, "archived_at"));
         t.sql(on(w, "deleted_at"));
       }, "context_deleted"},
      {"the origin archived", [&](ConversionChecks& t, const World& w) { t.sql(on(w, "archived_at")); },
       "context_archived"},
      {"AI off for the origin", [](ConversionChecks& t, const World& w) {
         ASSERT_TRUE(set_context_ai_enabled(t.vault(), w.origin, false));
       }, "ai_disabled"},
      {"the origin's grant withdrawn", [](ConversionChecks& t, const World& w) {
         t.sql("UPDATE context_ai_grants SET revoked_at = 3 WHERE context_id = " + sql_quote(w.origin));
       }, "destination_withdrawn"},
      {"the origin's grant only for another reach", [](ConversionChecks& t, const World& w) {
         // After the withdrawal a live grant exists again, but for another reach. It must not
         // stand in for the one this conversion needs.
         t.sql("UPDATE context_ai_grants SET revoked_at = 3 WHERE context_id = " + sql_quote(w.origin));
         t.allow(w.origin, "local_network", "local_network");
       }, "destination_withdrawn"},
      {"the further context's AI off, no answer", [](ConversionChecks& t, const World& w) {
         ASSERT_TRUE(set_context_ai_enabled(t.vault(), w.further, false));
       }, "permission_changed"},
      {"the further context's grant withdrawn, allowed once", [](ConversionChecks& t, const World& w) {
         // An answer for this one conversion makes up for the missing grant, so there is no reason
         // to stop.
         t.sql("UPDATE context_ai_grants SET revoked_at = 3 WHERE context_id = " + sql_quote(w.further));
         t.answer(w, "allowed_once");
       }, std::nullopt},
      {"allowed once, then declined", [](ConversionChecks& t, const World& w) {
         // Both answers stay in the table, and the earlier permission must not outlive the later
         // refusal.
         t.sql("UPDATE context_ai_grants SET revoked_at = 3 WHERE context_id = " + sql_quote(w.further));
         t.answer(w, "allowed_once");
         t.answer(w, "declined");
       }, "permission_changed"},
      {"allowed once for another destination", [](ConversionChecks& t, const World& w) {
         // The answer names another endpoint, so it does not count for this conversion and the
         // withdrawn grant decides.
         t.sql("UPDATE context_ai_grants SET revoked_at = 3 WHERE context_id = " + sql_quote(w.further));
         t.answer(w, "allowed_once", "https://other.example");
       }, "permission_changed"},
      {"the further context archived", [](ConversionChecks& t, const World& w) {
         t.sql("UPDATE contexts SET archived_at = 3 WHERE id = " + sql_quote(w.further));
       }, "context_unavailable"},
      {"a declined context deleted", [](ConversionChecks& t, const World& w) {
         t.sql("UPDATE contexts SET deleted_at = 3 WHERE id = " + sql_quote(w.declined));
       }, std::nullopt},
      {"the thought edited", [](ConversionChecks& t, const World& w) {
         // Only the body changes; the thought still exists in its listed context, so an edit alone
         // is no reason to stop.
         ASSERT_TRUE(update_entry(t.vault(), w.thought, EntryPatch{.body = "Edited"}));
       }, std::nullopt},
      {"the thought deleted", [](ConversionChecks& t, const World& w) {
         ASSERT_TRUE(delete_entry(t.vault(), w.thought));
       }, "source_changed"},
      {"the thought moved away", [](ConversionChecks& t, const World& w) {
         // The thought goes to a context the conversion also reads, yet it still counts as
         // changed, because its scope entry lists the origin.
         ASSERT_TRUE(move_entry(t.vault(), w.thought, w.further));
       }, "source_changed"},
      {"the note deleted", [](ConversionChecks& t, const World& w) {
         t.sql("UPDATE exploration_notes SET deleted_at = 3 WHERE id = " + sql_quote(w.note));
       }, "source_changed"},
      {"the note's notebook deleted", [](ConversionChecks& t, const World& w) {
         // The note's own row is untouched here; the deletion of the notebook around it is enough.
         t.sql("UPDATE explorations SET deleted_at = 3 WHERE id = " + sql_quote(w.notebook));
       }, "source_changed"},
  };
  for (const StopCase& c : cases) {
    // A new world for each case keeps one case's damage away from the next, although all of them
    // stay in the same vault.
    World w = world();
    c.change(*this, w);
    EXPECT_EQ(stop_reason_of(w), c.reason) << c.name;
  }
}

TEST_F(ConversionChecks, TheDestinationIsTheSameOnlyWithTheSameConnectionEndpointAndReach) {
  World w = world();
  Destination moved_address = models();
  // Address and endpoint are separate fields: the endpoint stays as it was, so the destination
  // still counts as the same.
  moved_address.address = "https://models.example/v2";
  EXPECT_EQ(*conversion_preflight(vault_, w.gen, moved_address), std::nullopt);
  Destination elsewhere = models();
  elsewhere.model_elsewhere = true;  // still remote: the reach it was made with
  EXPECT_EQ(*conversion_preflight(vault_, w.gen, elsewhere), std::nullopt);
  Destination other = models();
  other.endpoint = "https://other.example";
  EXPECT_EQ(*conversion_preflight(vault_, w.gen, other), "destination_changed");
  EXPECT_EQ(require_same_destination(*get_generation(db(), w.gen), other).error().display(),
            "invalid input: this conversion was started for another connection or address; it can only go on with "
            "the same one");

  // The destination matches, so the status is the only thing left that can stop this one.
  World done = world("review");
  EXPECT_EQ(*conversion_preflight(vault_, done.gen, models()), "not_running");
  EXPECT_EQ(conversion_preflight(vault_, "nowhere", models()).error().display(), "not found: conversion nowhere");
}

// The context named "on" goes through the refusals step by step without ever getting a grant. Each
// later state must therefore win over the earlier one: archived is reported before the missing
// permission, and deleted before archived.
TEST_F(ConversionChecks, TheOriginMustAllowTheDestinationWithTheRefusalThatSaysWhy) {
  World w = world();
  EXPECT_TRUE(require_context_ai_on(db(), w.origin, models()));
  // This context has no grant either, but the switch being off is what gets reported.
  std::string off = context("Off");
  EXPECT_EQ(require_context_ai_on(db(), off, models()).error().display(), "AI is not available: AI is off for this context");
  std::string on = context("On");
  ASSERT_TRUE(set_context_ai_enabled(vault_, on, true));
  EXPECT_EQ(require_context_ai_on(db(), on, models()).error().display(),
            "not allowed: https://models.example (remote) has not been allowed for this context");
  sql("UPDATE contexts SET archived_at = 3 WHERE id = " + sql_quote(on));
  EXPECT_EQ(require_context_ai_on(db(), on, models()).error().display(),
            "AI is not available: this context is in the Archive");
  sql("UPDATE contexts SET deleted_at = 3 WHERE id = " + sql_quote(on));
  EXPECT_EQ(require_context_ai_on(db(), on, models()).error().display(),
            "AI is not available: this context was deleted");
  // An id without a row is an error of its own, unlike a deleted context, whose row is still there
  // to be read.
  EXPECT_EQ(context_ai_access(db(), "nowhere", models()).error().display(), "not found: context nowhere");
}

// The refusal is a fragment looked for inside the error's text, so a case need not repeat the
// whole sentence. The number of questions is read only when no refusal is expected.
struct ResumeCase {
  const char* name;
  const char* status;
  std::function<void(ConversionChecks&, const World&)> change;
  Destination destination;
  const char* refusal;  // nullptr: questions are given
  size_t questions = 0;
};

// The order pinned here is status, destination, the origin, the further context's availability,
// missing sources, and last the questions. Cases with two faults prove neighbouring steps: with
// another connection and the origin's AI off, the connection is reported; with the further context
// archived and the thought deleted, the context is.
TEST_F(ConversionChecks, AResumeIsRefusedInAFixedOrderOrAsksItsQuestions) {
  auto nothing = [](ConversionChecks&, const World&) {};
  auto further_off = [](ConversionChecks& t, const World& w) {
    ASSERT_TRUE(set_context_ai_enabled(t.vault(), w.further, false));
  };
  Destination other = models();
  other.connection_id = "conn-2";
  const ResumeCase cases[] = {
      {"still running", "running", nothing, models(), "only a stopped or failed conversion can be resumed"},
      {"in review", "review", nothing, models(), "only a stopped or failed conversion can be resumed"},
      {"applied", "applied", nothing, models(), "only a stopped or failed conversion can be resumed"},
      {"another connection, origin off too", "stopped",
       [](ConversionChecks& t, const World& w) { ASSERT_TRUE(set_context_ai_enabled(t.vault(), w.origin, false)); },
       other, "this conversion was started for another connection"},
      {"origin off, further archived too", "failed",
       [](ConversionChecks& t, const World& w) {
         ASSERT_TRUE(set_context_ai_enabled(t.vault(), w.origin, false));
         t.sql("UPDATE contexts SET archived_at = 3 WHERE id = " + sql_quote(w.further));
       },
       models(), "AI is off for this context"},
      {"further archived, thought deleted too", "stopped",
       [](ConversionChecks& t, const World& w) {
         t.sql("UPDATE contexts SET archived_at = 3 WHERE id = " + sql_quote(w.further));
         ASSERT_TRUE(delete_entry(t.vault(), w.thought));
       },
       models(), "is archived or deleted now: start a new conversion"},
      {"further needs an answer and the thought was deleted", "stopped",
       [&](ConversionChecks& t, const World& w) {
         // A question is pending as well, but the user must not be asked about a conversion that
         // cannot be resumed anyway.
         further_off(t, w);
         ASSERT_TRUE(delete_entry(t.vault(), w.thought));
       },
       models(), "thoughts or notes this conversion reads were deleted or moved since: start a new conversion"},
      {"the note's notebook deleted", "stopped",
       [](ConversionChecks& t, const World& w) {
         t.sql("UPDATE explorations SET deleted_at = 3 WHERE id = " + sql_quote(w.notebook));
       },
       models(), "thoughts or notes this conversion reads were deleted or moved since"},
      {"nothing changed", "stopped", nothing, models(), nullptr, 0},
      {"further needs an answer", "failed", further_off, models(), nullptr, 1},
  };
  for (const ResumeCase& c : cases) {
    World w = world(c.status);
    c.change(*this, w);
    auto questions = check_resume(db(), *get_generation(db(), w.gen), c.destination);
    if (c.refusal) {
      ASSERT_FALSE(questions) << c.name;
      EXPECT_NE(questions.error().text().find(c.refusal), std::string::npos) << c.name << ": " << questions.error().text();
      continue;
    }
    ASSERT_TRUE(questions) << c.name << ": " << questions.error().display();
    ASSERT_EQ(questions->size(), c.questions) << c.name;
    if (c.questions == 0) continue;
    // Compares the whole text, so the order of keys is checked too. The counter still holds the
    // number of the world just made: this is the tenth case, so the title is "Further 10" and the
    // notebook "nb-1-10". The one item and one note are the note listed under the further context,
    // and the answer is null because none was stored.
    EXPECT_EQ(json_context_questions(*questions),
              R"([{"context_id":")" + w.further + R"(","title":"Further )" + std::to_string(worlds_) +
                  R"(","folder":null,"notebooks":[{"id":")" + w.notebook +
                  R"(","title":"Plans","notes":1}],"items":1,"chars":0,"estimated_tokens":0,"answer":null,)"
                  R"("chosen":false}])");
  }
}

TEST_F(ConversionChecks, MissingSourcesAreCountedFromBoundListsWhateverTheIdsHold) {
  World w = world();
  // The changes below touch only this loaded copy. The check takes the scope from the object it is
  // given, so nothing has to be saved between the steps.
  auto g = *get_generation(db(), w.gen);
  // An id that would break a statement built from text is only a value here.
  g.scope.items.push_back({"t9", "entry", "x') OR 1=1 --", 1, {}, "thought", false, false});
  EXPECT_TRUE(*count_missing_sources(db(), g));
  g.scope.items.pop_back();
  // With the extra item gone the answer returns to false, which shows that it alone caused the
  // result before.
  EXPECT_FALSE(*count_missing_sources(db(), g));
  // A thought listed without its context counts as changed: it belongs to one.
  g.scope.items[1].contexts.clear();
  EXPECT_TRUE(*count_missing_sources(db(), g));
  g.scope.items[1].contexts = {w.origin};
  // A target notebook that exists and is not deleted adds no reason.
  g.scope.target = w.notebook;
  EXPECT_FALSE(*count_missing_sources(db(), g));
  // A target without a row does not count as deleted, whereas a listed thought without a row does
  // count as missing.
  g.scope.target = "no-such-notebook";
  EXPECT_FALSE(*count_missing_sources(db(), g));
}

}  // namespace
}  // namespace mor
