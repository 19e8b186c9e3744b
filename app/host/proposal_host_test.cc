// The proposal lists and the notebook provenance reads as the pages meet them:
// a real moraine-host on a small fixture vault.
#include <gtest/gtest.h>

#include "app/host/host_process.h"
#include "app/host/host_replies.h"
#include "core/services/conversion/scope.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// Works on one proposal from an AI app, g1, and one ordinary conversion, g2, so that each command
// can be shown to accept the first and refuse or leave out the second. The helpers take a window
// name because several commands depend on it.
class ProposalsThroughTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    // The scope column is filled by the program's own serialiser, so the rows hold a form it can
    // read back.
    Scope scope;
    scope.context_id = "c1";
    auto scope_json = scope_to_json(scope);
    ASSERT_TRUE(scope_json);
    // g1 and g2 both wait for review in c1, but g1 has the mcp method and also names c2 as
    // contributing. Notebook nb1 is tied to three contexts that differ in one respect each: c1 has
    // a synced_seq of 0 and logged changes, c3 is deleted, and c2 has no synced_seq. Entry t1 is
    // logged twice and t2 once. Note n1 carries one source, t1, by way of g1.
    std::string fixture = R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at) VALUES
        ('c1', 'Garden plans', 1, 1, 1, NULL), ('c2', 'Orchard', 1, 1, 1, NULL), ('c3', 'Old shed', 1, 1, 1, 5);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('t1', 'c1', 'thought', 'Plant the north bed', 10, 10),
        ('t2', 'c2', 'fact', 'Three pear trees', 30, 30);
      INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, requested_model, title,
                                          created_at, updated_at) VALUES
        ('g1', 'c1', 'mcp@1', 'SCOPE', 'review', 'mcp', 'Leafy helper', 'Spring beds', 100, 100),
        ('g2', 'c1', 'map_reduce@3', 'SCOPE', 'review', 'anthropic', 'model-a', 'A conversion', 90, 90);
      INSERT INTO exploration_generation_contexts(generation_id, context_id, role, position, created_at) VALUES
        ('g1', 'c1', 'origin', 0, 100), ('g1', 'c2', 'contributing', 1, 100);
      INSERT INTO exploration_note_proposals(id, generation_id, op, title, body, status, created_at, updated_at)
        VALUES ('s1', 'g1', 'create', 'Beds', 'North first.', 'pending', 100, 100),
               ('s2', 'g1', 'create', 'Trees', 'Prune in March.', 'pending', 100, 100);
      INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb1', 'Garden notebook', 1, 1);
      INSERT INTO exploration_contexts(id, exploration_id, context_id, synced_seq, created_at, updated_at, deleted_at)
        VALUES ('x1', 'nb1', 'c1', 0, 1, 1, NULL), ('x2', 'nb1', 'c3', 0, 2, 2, NULL),
               ('x3', 'nb1', 'c2', NULL, 3, 3, NULL);
      INSERT INTO change_log(entity_type, entity_id, op, rev, at) VALUES
        ('entry', 't1', 'put', 2, 11), ('entry', 't1', 'put', 3, 12), ('entry', 't2', 'put', 2, 13);
      INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) VALUES
        ('n1', 'nb1', 'Beds', 'North first.', 0, 1, 1);
      INSERT INTO exploration_note_sources(id, note_id, generation_id, source_type, source_id, source_rev, context_id,
                                           created_at)
        VALUES ('ns1', 'n1', 'g1', 'entry', 't1', 1, 'c1', 1);
    )";
    // Puts the JSON in place of both upper-case SCOPE markers; the lower-case column name does not
    // match. The search resumes at the text just inserted, so the JSON must not contain SCOPE
    // itself or the loop would not end. It also lands inside SQL quotes and so must hold no single
    // quote.
    for (size_t at = fixture.find("SCOPE"); at != std::string::npos; at = fixture.find("SCOPE", at))
      fixture.replace(at, 5, *scope_json);
    testing::must_exec(v->shared->writer, fixture);
    // Closed before the host starts, which then opens the same vault as its own.
    close_vault(*v->shared);
    host_ = std::make_unique<testing::HostSession>(std::vector<std::string>{"--data-dir", data_.string()},
                                                   std::vector<std::string>{"HOME=" + (dir_ / "home").string()});
    ASSERT_TRUE(host_->started());
  }
  void TearDown() override { EXPECT_EQ(host_->finish(), 0) << host_->errors(); }

  Json ok(const std::string& cmd, const Json& args, const std::string& window = "main") {
    return testing::value_of(send(cmd, args, window), cmd, *host_);
  }
  Json refused(const std::string& cmd, const Json& args, const std::string& window = "main") {
    return testing::refusal_of(send(cmd, args, window), cmd);
  }
  // Calls go out as whole lines because the window has to be named in them. The id is taken once,
  // so the one in the line and the one waited for are the same.
  Json send(const std::string& cmd, const Json& args, const std::string& window) {
    const int id = next_id_++;
    return host_->call_line(Json{{"id", id}, {"cmd", cmd}, {"args", args}, {"window", window}}.dump(), id);
  }
  // Without the second argument the events carry no parent, as in "generation updated g1".
  std::vector<std::string> changes() { return testing::changed_events(*host_); }

  testing::TempDir dir_;
  fs::path data_ = dir_ / "data";
  std::unique_ptr<testing::HostSession> host_;
  int next_id_ = 1000;
};

TEST_F(ProposalsThroughTheHost, TheListsAnswerOnlyTheMainWindow) {
  const Json not_here = {{"code", "proposal_not_here"},
                         {"message", "proposals can only be managed from the main window"}};
  // The deletion is among the refused calls, and g1 is still listed with status "review" below, so
  // the window is checked before anything is changed.
  for (const auto& [cmd, args] : std::vector<std::pair<std::string, Json>>{
           {"proposal_list", {{"context_id", "c1"}}},
           {"proposal_notices", Json::object()},
           {"proposal_unread_counts", Json::object()},
           {"proposal_delete", {{"id", "g1"}}}})
    EXPECT_EQ(refused(cmd, args, "capture"), not_here) << cmd;

  // Asks for c2, to which g1 merely contributes: a proposal is listed under each of its contexts,
  // not just the one it started from.
  const Json listed = ok("proposal_list", {{"context_id", "c2"}});
  // Compared as text, which also tells 1 from 1.0, equal as Json values. The client name is the
  // generation's requested_model, and the preview joins the title and body of the first section:
  // "Beds" and "North first.".
  EXPECT_EQ(listed.dump(),
            Json::array({{{"id", "g1"},
                          {"title", "Spring beds"},
                          {"client", "Leafy helper"},
                          {"status", "review"},
                          {"unread", true},
                          {"archived", false},
                          {"origin_context_id", "c1"},
                          {"origin_context_title", "Garden plans"},
                          {"contexts",
                           {{{"context_id", "c1"}, {"title", "Garden plans"}, {"role", "origin"}, {"state", nullptr}},
                            {{"context_id", "c2"}, {"title", "Orchard"}, {"role", "contributing"}, {"state", nullptr}}}},
                          {"sections", 2},
                          {"preview", "Beds: North first."},
                          {"updates", false},
                          {"notebook_id", nullptr},
                          {"created_at", 100}}})
                .dump());
  // g2 waits for review as well but gives no notice, since it is not a proposal from an AI app.
  EXPECT_EQ(ok("proposal_notices", Json::object()).size(), 1u);
  Json counts = ok("proposal_unread_counts", Json::object());
  // Sorted so that the comparison does not depend on the order of the reply.
  std::sort(counts.begin(), counts.end(), [](const Json& a, const Json& b) { return a["context_id"] < b["context_id"]; });
  // The single unread proposal counts once in each of its two contexts, so these numbers must not
  // be added up to get a total.
  EXPECT_EQ(counts, Json::parse(R"([{"context_id":"c1","unread":1},{"context_id":"c2","unread":1}])"));
}

TEST_F(ProposalsThroughTheHost, DeletingAWaitingProposalDiscardsItAndAnnouncesIt) {
  // g2 exists but is the wrong kind, while g9 below does not exist at all; the two get different
  // codes.
  EXPECT_EQ(refused("proposal_delete", {{"id", "g2"}}),
            Json({{"code", "invalid"}, {"message", "invalid input: this is not a proposal from an AI app"}}));
  EXPECT_EQ(refused("proposal_delete", {{"id", "g9"}}),
            Json({{"code", "not_found"}, {"message", "not found: conversion g9"}}));
  // Refused calls announce nothing, so pages do not reload for them.
  EXPECT_TRUE(changes().empty());
  EXPECT_EQ(ok("proposal_delete", {{"id", "g1"}}), Json(nullptr));
  EXPECT_EQ(changes(), std::vector<std::string>{"generation updated g1"});
  // The row outlives its deletion: it is listed as discarded and no longer unread. A null
  // include_archived is accepted like a missing one.
  const Json listed = ok("proposal_list", {{"context_id", "c1"}, {"include_archived", nullptr}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["status"], "discarded");
  EXPECT_EQ(listed[0]["unread"], false);
  EXPECT_TRUE(ok("proposal_notices", Json::object()).empty());
  // After the first deletion the status is no longer "review", so a second one is refused instead
  // of being repeated quietly.
  EXPECT_EQ(refused("proposal_delete", {{"id", "g1"}})["message"],
            "invalid input: only a proposal still waiting can be deleted: one that was saved stays as the record of "
            "what was decided");
}

TEST_F(ProposalsThroughTheHost, ANotebookTellsWhereItAndItsNotesCameFrom) {
  // These reads are open to the capture window too. c1 shows 1 although two log rows name its
  // entry t1, and the change to t2 does not count there because t2 belongs to c2. The deleted c3
  // and the never synced c2 answer null, not 0. The contexts come in the order x1, x2, x3.
  EXPECT_EQ(ok("exploration_source_contexts", {{"notebook_id", "nb1"}}, "capture").dump(),
            Json::parse(R"([
              {"context_id":"c1","title":"Garden plans","archived":false,"deleted":false,"changed_since":1},
              {"context_id":"c3","title":"Old shed","archived":false,"deleted":true,"changed_since":null},
              {"context_id":"c2","title":"Orchard","archived":false,"deleted":false,"changed_since":null}])")
                .dump());
  // An unknown notebook gives an empty list, whereas an unknown note is an error further down.
  EXPECT_TRUE(ok("exploration_source_contexts", {{"notebook_id", "nothing"}}).empty());
  const Json provenance = ok("exploration_note_sources", {{"note_id", "n1"}}, "capture");
  EXPECT_EQ(provenance["note_id"], "n1");
  EXPECT_EQ(provenance["generation_id"], "g1");
  EXPECT_EQ(provenance["untouched"], false);
  ASSERT_EQ(provenance["sources"].size(), 1u);
  const Json& source = provenance["sources"][0];
  EXPECT_EQ(source["source_id"], "t1");
  // The label is taken from the body of entry t1; the source row itself holds no text.
  EXPECT_EQ(source["label"], "Plant the north bed");
  EXPECT_EQ(source["available"], true);
  EXPECT_EQ(refused("exploration_note_sources", {{"note_id", "n9"}}),
            Json({{"code", "not_found"}, {"message", "not found: note n9"}}));
}

TEST_F(ProposalsThroughTheHost, AConversionIsReadTheSameTwiceWithEveryKey) {
  EXPECT_EQ(refused("ai_conversion_get", {{"id", "g2"}}, "capture"),
            Json({{"code", "ai_not_here"}, {"message", "AI can only be used from the main window"}}));
  const Json first = ok("ai_conversion_get", {{"id", "g2"}});
  // Comparing the dumps catches differences in number types that comparing Json values would let
  // through.
  EXPECT_EQ(ok("ai_conversion_get", {{"id", "g2"}}).dump(), first.dump());
  std::vector<std::string> keys;
  // Json walks an object's keys in sorted order, which is why the expected names are sorted before
  // the comparison. A key added to or dropped from the reply fails here.
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  std::vector<std::string> expected = {"id", "context_id", "context_title", "exploration_id", "status", "title",
                                       "edited_title", "connection_id", "provider", "endpoint", "reach",
                                       "requested_model", "models", "created_at", "updated_at", "stop_reason", "error",
                                       "hierarchical", "progress", "input_tokens", "output_tokens", "sections",
                                       "findings", "contexts", "left_out", "resumable", "updates", "proposed_by",
                                       "proposal"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  // Fields without a value are sent as null instead of being left out, so a page finds the same
  // keys for each conversion.
  for (const char* empty : {"exploration_id", "edited_title", "reach", "input_tokens", "output_tokens", "proposed_by",
                            "proposal"})
    EXPECT_TRUE(first[empty].is_null()) << empty;
  // The fixture records no progress for g2, so these are the values a conversion starts from: none
  // done, one planned, no stage.
  EXPECT_EQ(first["progress"], Json({{"done", 0}, {"planned", 1}, {"stage", nullptr}}));
  EXPECT_EQ(first["context_title"], "Garden plans");

  // The same command serves a proposal, and for g1 the two fields that were null for g2 are filled
  // in.
  const Json proposal = ok("ai_conversion_get", {{"id", "g1"}});
  EXPECT_EQ(proposal["proposed_by"], "Leafy helper");
  EXPECT_EQ(proposal["proposal"]["unread"], true);
  EXPECT_EQ(proposal["proposal"]["contexts"].size(), 2u);
  ASSERT_EQ(proposal["sections"].size(), 2u);
  // The fixture gives its sections no sources, which reads as an empty list and not as null.
  EXPECT_EQ(proposal["sections"][0]["sources"], Json::array());
  EXPECT_EQ(refused("ai_conversion_get", {{"id", "g9"}}),
            Json({{"code", "not_found"}, {"message", "not found: conversion g9"}}));
  // Neither the reads nor the refusals above announce a change.
  EXPECT_TRUE(changes().empty());
}

TEST_F(ProposalsThroughTheHost, OpeningSettingAsideAndArrangingAProposalAnswerWithItsView) {
  const Json not_here = {{"code", "proposal_not_here"},
                         {"message", "proposals can only be managed from the main window"}};
  // The three are tried on g1 while it is unread and not archived. The steps below start from that
  // same state, so a refusal that still took effect would upset them.
  for (const auto& [cmd, args] : std::vector<std::pair<std::string, Json>>{
           {"proposal_mark_seen", {{"id", "g1"}}},
           {"proposal_archive", {{"id", "g1"}, {"archived", true}}},
           {"proposal_move", {{"section_id", "s2"}, {"parent", "s1"}, {"index", 0}}}})
    EXPECT_EQ(refused(cmd, args, "capture"), not_here) << cmd;
  EXPECT_EQ(refused("proposal_mark_seen", {{"id", "g2"}})["message"],
            "invalid input: this is not a proposal from an AI app");

  const Json seen = ok("proposal_mark_seen", {{"id", "g1"}});
  EXPECT_EQ(seen["proposal"]["unread"], false);
  EXPECT_EQ(changes(), std::vector<std::string>{"generation updated g1"});
  // Marking twice is harmless: the same whole view comes back and, as nothing changed, no second
  // event follows.
  EXPECT_EQ(ok("proposal_mark_seen", {{"id", "g1"}}), seen);
  EXPECT_TRUE(changes().empty());

  EXPECT_EQ(ok("proposal_archive", {{"id", "g1"}, {"archived", true}})["proposal"]["archived"], true);
  EXPECT_EQ(ok("proposal_archive", {{"id", "g1"}, {"archived", true}})["proposal"]["archived"], true);
  // Two identical calls leave one event, because the second finds the proposal already archived.
  EXPECT_EQ(changes(), std::vector<std::string>{"generation updated g1"});
  // The refusal comes from the archived state alone; the same section and parent are accepted once
  // the proposal is brought back.
  EXPECT_EQ(refused("proposal_move", {{"section_id", "s2"}, {"parent", "s1"}, {"index", 0}})["message"],
            "invalid input: this proposal is archived: bring it back first");
  // Leaving out "archived" is an argument error; it is not taken as false, which would bring the
  // proposal back by accident.
  EXPECT_TRUE(refused("proposal_archive", {{"id", "g1"}}).is_string());  // the bare argument refusal
  ok("proposal_archive", {{"id", "g1"}, {"archived", false}});
  // Drops the event from bringing the proposal back, so the check after the move sees one event.
  changes();

  // An index past the end is clamped: s1 has no children yet, so 5 makes s2 its first. The
  // sections come back with the parent before its child, and s2 now has depth 1.
  const Json moved = ok("proposal_move", {{"section_id", "s2"}, {"parent", "s1"}, {"index", 5}});
  ASSERT_EQ(moved["sections"].size(), 2u);
  EXPECT_EQ(moved["sections"][1]["id"], "s2");
  EXPECT_EQ(moved["sections"][1]["parent_id"], "s1");
  EXPECT_EQ(moved["sections"][1]["depth"], 1);
  EXPECT_EQ(moved["sections"][1]["placed"], true);
  EXPECT_EQ(changes(), std::vector<std::string>{"generation updated g1"});
  // Possible to test just now, after the move above: s2 lies beneath s1, so placing s1 in s2 would
  // close a loop.
  EXPECT_EQ(refused("proposal_move", {{"section_id", "s1"}, {"parent", "s2"}, {"index", 0}})["message"],
            "invalid input: a note cannot be moved into itself or beneath itself");
  // A null parent means the top level and a negative index the front, so s2 now comes before s1.
  EXPECT_EQ(ok("proposal_move", {{"section_id", "s2"}, {"parent", nullptr}, {"index", -1}})["sections"][0]["id"], "s2");
}

TEST_F(ProposalsThroughTheHost, ApprovingAProposalMakesItsNotebookOnce) {
  EXPECT_EQ(refused("ai_conversion_approve", {{"id", "g1"}}, "capture"),
            Json({{"code", "ai_not_here"}, {"message", "AI can only be used from the main window"}}));
  // The reply is the bare id of the new notebook, used below to match both the event and the
  // proposal's view.
  const Json notebook = ok("ai_conversion_approve", {{"id", "g1"}});
  ASSERT_TRUE(notebook.is_string());
  std::vector<std::string> announced = changes();
  // Sorting makes the check independent of the order of announcement. A space sorts before "_", so
  // "exploration created" comes ahead of the "exploration_note" events, and "generation" is last.
  std::sort(announced.begin(), announced.end());
  // One notebook, one note for each of the two sections, and the proposal's own change of status.
  ASSERT_EQ(announced.size(), 4u);
  EXPECT_EQ(announced[0], "exploration created " + notebook.get<std::string>());
  EXPECT_EQ(announced[1].rfind("exploration_note created ", 0), 0u) << announced[1];
  EXPECT_EQ(announced[2].rfind("exploration_note created ", 0), 0u) << announced[2];
  EXPECT_EQ(announced[3], "generation updated g1");
  const Json view = ok("ai_conversion_get", {{"id", "g1"}});
  EXPECT_EQ(view["status"], "applied");
  EXPECT_EQ(view["proposal"]["notebook_id"], notebook);
  // The status is now "applied" and no longer "review", so approving again is refused. With no
  // event after it, no second notebook was announced.
  EXPECT_EQ(refused("ai_conversion_approve", {{"id", "g1"}})["message"],
            "invalid input: only a draft waiting for review can be approved");
  EXPECT_TRUE(changes().empty());
}

}  // namespace
}  // namespace mor::app
