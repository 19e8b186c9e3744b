/*
 * Calls the propose_notes tool on a test vault, then checks both the reply and what was stored:
 * proposal rows, their sections, the change log and the access log. Rows are mostly compared as
 * one string joined in SQL, so a single expectation covers many columns. Where a test needs a
 * proposal to stop waiting, it updates the row directly and calls the tool again. ProposeNotes
 * covers proposals of new notes, and ProposeToANotebook adds a notebook whose notes can be
 * replaced.
 */
#include "core/services/mcp/propose_notes.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "core/records/note_hash.h"
#include "core/services/proposals/proposal_content_hash.h"
#include "core/services/proposals/proposal_test_vault.h"

namespace mor {
namespace {

using testing::expect_refusal;
using testing::must_exec;

// The words for a proposal in review that is not archived, expected both in the reply to a new
// proposal and in the reply to a retry.
constexpr std::string_view kWaiting = "waiting for the user's review";

// Holds eight thoughts in the shared context. Tests cite them by index, so their order matters:
// checklist pairs 0 with 6, 1 with 2, 0 with 3 and 4 with 5.
class ProposeNotes : public testing::ProposalTestVault {
 protected:
  void SetUp() override {
    // Must run first, because the thoughts below are stored through the base fixture and its
    // shared_ context.
    ProposalTestVault::SetUp();
    for (const char* body : {"Ship an installer", "Title only in the form", "Search must be quick",
                             "Unsigned builds warn", "Dark theme someday", "Syncing can wait", "A friend tries it",
                             "Check the release notes"})
      thoughts_.push_back(thought(shared_, body));
  }
  // The demo's four notes: a root and three children, each citing two thoughts.
  Json checklist() {
    auto note = [&](const char* id, const char* parent, const char* title, const char* text, int a, int b) {
      Json n = {{"id", id}, {"title", title}, {"text", text}, {"sources", {thoughts_[a], thoughts_[b]}}};
      // A null parent leaves the key out entirely, which is how the root note becomes a top-level
      // one.
      if (parent) n["parent"] = parent;
      return n;
    };
    // Carries a fixed request id, so sending the checklist twice from one client is a retry. Tests
    // about identical content have to erase it first.
    return Json{{"title", "Release checklist for the app"},
                {"request_id", "tutorial-seed-1"},
                {"notes",
                 {note("root", nullptr, "Before the first release", "What still has to happen.", 0, 6),
                  note("features", "root", "Adding and finding books", "Finish the form, then search.", 1, 2),
                  note("packaging", "root", "Packaging", "Make an installer and check the warning.", 0, 3),
                  note("later", "root", "Can wait", "A dark theme and syncing are not needed.", 4, 5)}}};
  }
  // Has no request id, so only the text and sources tell one call from another. `sources` takes
  // any Json so that the refusal cases can pass a plain string or a list that is too long.
  Json one_note(Json sources, std::string text = "A note.") {
    return Json{{"notes", {{{"text", text}, {"sources", std::move(sources)}}}}};
  }
  // Counts proposals in every state, including archived and discarded ones.
  int64_t generations() { return count("SELECT COUNT(*) FROM exploration_generations WHERE provider = 'mcp'"); }
  // Gives "title|position|parent title" for each section in the order the rows were inserted, not
  // by position. The left join keeps top-level sections, which show "-" as their parent.
  std::string sections_of(const std::string& id) {
    return text("SELECT group_concat(title || '|' || position || '|' || COALESCE(parent_title, '-'), '; ') FROM ("
                "SELECT p.title, p.position, q.title AS parent_title FROM exploration_note_proposals p "
                "LEFT JOIN exploration_note_proposals q ON q.id = p.parent_proposal_id "
                "WHERE p.generation_id = '" + id + "' ORDER BY p.rowid)");
  }
  // `expr` is put into the statement as SQL, so it may join several columns. If several rows match
  // the key, the one inserted first is read, so lookups by title need titles that are unique
  // within the test.
  std::string column(const std::string& id, const std::string& expr, const std::string& table = "exploration_generations",
                     const std::string& key = "id") {
    return text("SELECT " + expr + " FROM " + table + " WHERE " + key + " = '" + id + "' ORDER BY rowid LIMIT 1");
  }

  std::vector<std::string> thoughts_;
};

TEST_F(ProposeNotes, TheChecklistWaitsAsOneProposalWithARootAndThreeChildren) {
  // Drops the batches left by the set-up, so that the single batch expected at the end can come
  // only from this call.
  batches_.clear();
  auto reply = call("propose_notes", checklist());
  ASSERT_TRUE(reply) << reply.error().display();
  std::string id = (*reply)["proposal_id"].get<std::string>();
  // Comparing the whole dump also catches a key that should not be in the reply.
  EXPECT_EQ(reply->dump(), Json({{"duplicate", false},
                                 {"note", "Nothing is written until the user approves this in Moraine (they may edit "
                                          "or leave out any part). Ask proposal_status later."},
                                 {"proposal_id", id},
                                 {"sections", 4},
                                 {"status", kWaiting}})
                               .dump());

  // Nullable columns need COALESCE because one NULL would turn the whole joined string into NULL.
  // Two bars in a row stand for an empty prompt_version or endpoint. The closing "11" is two tests
  // side by side: seen_at is null and archived_at is null.
  EXPECT_EQ(column(id, "context_id || '|' || method || '|' || prompt_version || '|' || status || '|' || connection_id "
                       "|| '|' || provider || '|' || endpoint || '|' || COALESCE(reach, 'null') || '|' || "
                       "requested_model || '|' || budget_tokens || '|' || output_tokens_max || '|' || "
                       "COALESCE(exploration_id, 'null') || '|' || request_id || '|' || title || '|' || findings "
                       "|| '|' || rev || '|' || created_at || '|' || updated_at || '|' || origin_kind || '|' || "
                       "origin_identity || '|' || (seen_at IS NULL) || (archived_at IS NULL)"),
            shared_ + "|mcp@1||review|" + client_ + "|mcp||null|Example assistant|0|0|null|tutorial-seed-1|" +
                "Release checklist for the app|[]|2|50000|50000|integration|mcp:" + client_ + "|11");
  EXPECT_EQ(column(id, "content_hash"), proposal_content_hash(checklist()));
  // The scope is compared as exact text, so key order counts too. Only the shared context's id
  // varies, and it appears three times: as context_id, in contexts and in sources.
  EXPECT_EQ(column(id, "scope"),
            R"({"v":2,"context_id":")" + shared_ +
                R"(","budget_chars":0,"output_tokens":0,"item_cap":0,"hierarchical":false,"items":[],)"
                R"("context_unit":{"lines":[],"day":null,"target":false},"units":[],"maps":[],"contexts":[{"id":")" +
                shared_ +
                R"(","standing":"saved"}],"excluded_notebooks":[],"notebooks":[],"left_out":[],"thoughts":0,)"
                R"("answers":0,"notes":0,"references":0,"target":null,"sources":[")" + shared_ + R"("]})");
  EXPECT_EQ(column(id, "context_id || '|' || role || '|' || position || '|' || created_at",
                   "exploration_generation_contexts", "generation_id"),
            shared_ + "|origin|0|50000");

  // Positions count among siblings, not through the whole list: the root is 0 and its three
  // children start again at 0, 1 and 2.
  EXPECT_EQ(sections_of(id), "Before the first release|0|-; Adding and finding books|0|Before the first release; "
                             "Packaging|1|Before the first release; Can wait|2|Before the first release");
  // All four sections must meet every condition at once; a single column with another value would
  // lower the count.
  EXPECT_EQ(count("SELECT COUNT(*) FROM exploration_note_proposals WHERE generation_id = '" + id +
                  "' AND status = 'pending' AND op = 'create' AND included = 1 AND exploration_id IS NULL AND "
                  "target_note_id IS NULL AND parent_note_id IS NULL AND base_rev IS NULL AND base_hash IS NULL AND "
                  "findings = '[]' AND created_at = 50000 AND updated_at = 50000 AND origin_kind = 'integration'"),
            4);
  // Sources keep the order in which they were cited, each with the revision and contexts it had
  // when it was resolved.
  EXPECT_EQ(column("Packaging", "body || '|' || sources", "exploration_note_proposals", "title"),
            "Make an installer and check the warning.|" R"([{"tag":"","source_type":"entry","id":")" + thoughts_[0] +
                R"(","rev":1,"contexts":[")" + shared_ + R"("]},{"tag":"","source_type":"entry","id":")" +
                thoughts_[3] + R"(","rev":1,"contexts":[")" + shared_ + R"("]}])");

  // One change for the pages, made by the client, and the call in the access log.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || entity_id || ' ' || rev || ' ' || actor_kind, ', ') FROM "
                 "change_log WHERE entity_type = 'generation'"),
            "generation " + id + " 2 integration");
  ASSERT_EQ(batches_.size(), 1u);
  // No notebook was sent, so the proposal's id is the only subject.
  EXPECT_EQ(text("SELECT client_id || '|' || tool || '|' || subjects || '|' || outcome || '|' || at "
                 "FROM ai_client_access_log"),
            client_ + "|propose_notes|[\"" + id + "\"]|ok|50000");
}

// Each case breaks one rule and names the refusal that must come first. After the loop the tables
// are checked once for all of them together.
TEST_F(ProposeNotes, EveryRefusalSaysWhatIsWrongAndWritesNothing) {
  // Three thoughts that cannot be cited, each for another reason: one in a context that is not
  // shared, one moved elsewhere and one deleted. The last case cites them all and is refused
  // because nothing readable is left.
  std::string secret = thought(hidden_, "not shared");
  std::string moved = thought(shared_, "moved away");
  std::string deleted = thought(shared_, "deleted");
  must_exec(db(), "UPDATE entries SET moved_to = '" + other_ + "' WHERE id = '" + moved + "'");
  must_exec(db(), "UPDATE entries SET deleted_at = 9 WHERE id = '" + deleted + "'");
  // Two notebooks the client can read only in part: "mixed" has a note generated from the hidden
  // context, and "hand" has a note the user wrote.
  notebook("mixed", "Mixed");
  generated_note("m1", "mixed", "Shared", "text", {shared_});
  generated_note("m2", "mixed", "Hidden", "text", {hidden_}, "", 1);
  notebook("hand", "By hand");
  generated_note("h1", "hand", "Generated", "text", {shared_});
  user_note("h2", "hand", "Mine", "my words");
  const std::string ok = thoughts_[0];

  auto notes = [](std::vector<Json> list) { return Json{{"notes", list}}; };
  // Builds a straight line of notes, each the child of the one before. With eight notes, n7 would
  // sit at depth 7, one past the limit, so the message names note 8.
  auto chain = [&](int length) {
    std::vector<Json> list;
    for (int i = 0; i < length; ++i) {
      Json n = {{"id", "n" + std::to_string(i)}, {"text", "deeper"}, {"sources", {ok}}};
      if (i > 0) n["parent"] = "n" + std::to_string(i - 1);
      list.push_back(n);
    }
    return notes(list);
  };
  // Every one of the 41 notes is valid in itself, so only their number can cause the refusal.
  Json forty_one = notes(std::vector<Json>(41, Json{{"text", "t"}, {"sources", {ok}}}));
  // Repeats a single readable id, which shows that the limit applies to the list as sent, before
  // repeats are dropped.
  Json fifty_one = Json::array();
  for (int i = 0; i < 51; ++i) fifty_one.push_back(ok);

  struct Case {
    std::string name;
    Json args;
    std::string code;
    std::string text;
  };
  const std::string invalid = "invalid";
  // Several cases leave out `notes` altogether, such as the request id 7. They still expect the
  // message about their own argument, which fixes the order of the checks: request id, notebook
  // id, title, then notes.
  const Case cases[] = {
      {"long request id", {{"request_id", std::string(121, 'r')}, {"notes", {{{"text", "t"}}}}}, invalid,
       "`request_id` is longer than 120 characters"},
      {"request id not text", {{"request_id", 7}}, invalid, "`request_id` must be text"},
      {"long notebook id", {{"notebook_id", std::string(201, 'n')}}, invalid,
       "`notebook_id` is longer than 200 characters"},
      {"title not text", {{"title", Json::array()}}, invalid, "`title` must be text"},
      {"no notes", Json::object(), invalid, "`notes` must be a list of at least one note"},
      {"notes not a list", {{"notes", "t"}}, invalid, "`notes` must be a list of at least one note"},
      {"empty notes", {{"notes", Json::array()}}, invalid, "`notes` must be a list of at least one note"},
      {"41 notes", forty_one, invalid, "at most 40 notes per proposal"},
      {"parent listed later",
       notes({{{"id", "a"}, {"parent", "b"}, {"text", "t"}}, {{"id", "b"}, {"text", "t"}}}), invalid,
       "note 1: `parent` must be the `id` of a note listed before it"},
      {"own parent", notes({{{"id", "a"}, {"parent", "a"}, {"text", "t"}}}), invalid,
       "note 1: `parent` must be the `id` of a note listed before it"},
      {"parent with blanks", notes({{{"id", "a"}, {"text", "t"}}, {{"parent", " a"}, {"text", "t"}}}), invalid,
       "note 2: `parent` must be the `id` of a note listed before it"},
      {"too deep", chain(8), invalid, "note 8: notes nest at most 6 levels deep"},
      {"id twice", notes({{{"id", "a"}, {"text", "t"}}, {{"id", " a "}, {"text", "t"}}}), invalid,
       "note 2: the `id` \"a\" is used twice"},
      {"unreadable notebook", {{"notebook_id", "nowhere"}, {"notes", {{{"text", "t"}}}}}, "not_found",
       "no notebook with this id is shared with this client"},
      {"partly readable notebook", {{"notebook_id", "mixed"}, {"notes", {{{"text", "t"}}}}}, invalid,
       "changes can be proposed only to a notebook this client can read entirely"},
      {"note by hand withheld", {{"notebook_id", "hand"}, {"notes", {{{"text", "t"}}}}}, invalid,
       "changes can be proposed only to a notebook this client can read entirely"},
      {"no text", notes({{{"text", "t"}, {"sources", {ok}}}, {{"title", "only"}}}), invalid,
       "note 2: `text` is required"},
      {"blank text", notes({{{"text", " \n\t"}}}), invalid, "note 1: `text` is required"},
      {"long text", notes({{{"text", std::string(20'001, 'x')}}}), invalid, "`text` is longer than 20000 characters"},
      {"replaces without notebook", notes({{{"text", "t"}, {"replaces", "m1"}}}), invalid,
       "note 1: `replaces` needs `notebook_id`"},
      {"sources as text", one_note(ok), invalid, "note 1: `sources` is a list of at most 50 ids"},
      {"51 sources", one_note(fifty_one), invalid, "note 1: `sources` is a list of at most 50 ids"},
      {"source not text", one_note({ok, 5}), invalid, "a source is an id (text)"},
      {"nothing readable",
       notes({{{"text", "t"}, {"sources", {secret, moved, deleted, "no-such-id", "h2", "m2"}}}, {{"text", "u"}}}),
       invalid, "a proposal must cite at least one thought or note this client may read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(call("propose_notes", c.args), c.code, c.text);
  }
  // Adds up four tables, so one row left behind by any refused call is enough to fail.
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM exploration_generations WHERE provider = 'mcp') + "
                  "(SELECT COUNT(*) FROM exploration_note_proposals) + "
                  "(SELECT COUNT(*) FROM exploration_generation_contexts) + "
                  "(SELECT COUNT(*) FROM change_log WHERE entity_type = 'generation')"),
            0);
  // Refused calls write no proposal but are still logged, one row per case, with an empty subject
  // list.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_client_access_log WHERE outcome = 'refused' AND subjects = '[]' "
                  "AND tool = 'propose_notes'"),
            static_cast<int64_t>(std::size(cases)));
}

TEST_F(ProposeNotes, OnlyAClientAllowedToProposeMayProposeWhateverItSends) {
  // Leaves an answered request id in the vault, made by the client that may propose.
  ASSERT_FALSE(propose(checklist()).empty());
  std::string reader = client("Reader", false);
  Json args = checklist();
  args["request_id"] = "tutorial-seed-1";
  // The first attempt would be a valid proposal and the second would fail for having no notes.
  // Both must give the permission refusal, which shows that it is checked before the arguments.
  for (const Json& attempt : {args, Json::object()}) {
    expect_refusal(call_as(reader, "propose_notes", attempt), "ai_destination_not_allowed",
                   "the user has not allowed this client to propose notes (Settings \u2192 AI clients in Moraine)");
  }
  EXPECT_EQ(generations(), 1);
}

TEST_F(ProposeNotes, ARequestIdIsAnsweredOnceWhateverBecameOfItsProposal) {
  std::string first = propose(checklist());
  // The padded request id matches after trimming, and `notes` is malformed on purpose: a retry
  // must be answered before the notes are looked at.
  Json retry = {{"request_id", "  tutorial-seed-1 \t"}, {"notes", "not even a list"}};
  // The ASSERT inside leaves only this lambda, so a failed retry does not stop the test itself.
  auto expect_existing = [&](std::string_view status) {
    auto again = call("propose_notes", retry);
    ASSERT_TRUE(again) << again.error().display();
    EXPECT_EQ(again->dump(), Json({{"duplicate", true},
                                   {"note", "No new proposal was made. Ask proposal_status about this one."},
                                   {"proposal_id", first},
                                   {"reason", "this request id was already answered"},
                                   {"sections", 4},
                                   {"status", status}})
                                 .dump());
  };
  expect_existing(kWaiting);
  // The row stays in review and only archived_at is set, yet the words change to "set aside".
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 7 WHERE id = '" + first + "'");
  expect_existing("set aside by the user");
  // archived_at is still set from the step before, so this also shows that a discarded status
  // takes precedence over being archived.
  must_exec(db(), "UPDATE exploration_generations SET status = 'discarded' WHERE id = '" + first + "'");
  expect_existing("discarded by the user");

  EXPECT_EQ(generations(), 1);
  // Four calls name this proposal: the one that made it and the three retries.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_client_access_log WHERE outcome = 'ok' AND subjects = '[\"" + first +
                  "\"]'"),
            4);
  // Another client's request ids are its own.
  std::string second_client = client("Second", true);
  // Sends the same request id and the same content, and still gets a new proposal, because both
  // lookups are limited to the calling client.
  auto theirs = call_as(second_client, "propose_notes", checklist());
  ASSERT_TRUE(theirs) << theirs.error().display();
  EXPECT_EQ((*theirs)["duplicate"], false);
}

TEST_F(ProposeNotes, AnIdenticalProposalWaitingIsReturnedInsteadOfASecond) {
  Json args = checklist();
  // With the request id kept, the second call would be answered as a retry and the content
  // comparison would never run.
  args.erase("request_id");
  std::string first = propose(args);
  auto again = call("propose_notes", args);
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ((*again)["duplicate"], true);
  EXPECT_EQ((*again)["proposal_id"], first);
  EXPECT_EQ((*again)["reason"], "an identical proposal is already waiting for the user's review");

  // One extra space inside a sentence makes it different content, so inner white space counts.
  Json spaced = args;
  spaced["notes"][1]["text"] = "Finish the form,  then search.";
  std::string other = propose(spaced);
  EXPECT_NE(other, first);

  // Only a waiting proposal blocks its double. The content is accepted again after the first copy
  // is set aside, and once more after the second is applied, which gives four proposals with the
  // spaced one.
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 7 WHERE id = '" + first + "'");
  std::string after_set_aside = propose(args);
  EXPECT_NE(after_set_aside, first);
  must_exec(db(), "UPDATE exploration_generations SET status = 'applied' WHERE id = '" + after_set_aside + "'");
  EXPECT_NE(propose(args), after_set_aside);
  EXPECT_EQ(generations(), 4);
}

TEST_F(ProposeNotes, TwoIdenticalCallsAtOnceMakeOneProposal) {
  // Runs the race once for each way of finding a duplicate: by content alone, then with a request
  // id as well.
  for (bool with_request_id : {false, true}) {
    Json args = checklist();
    args.erase("request_id");
    if (with_request_id) args["request_id"] = "sent-twice";
    const int64_t before = generations();
    // Holds both threads until each has arrived, so that the two calls overlap as closely as
    // possible.
    std::latch start(2);
    // Starts both slots as failures, so a thread that never stored its reply fails the check
    // below.
    Result<Json> replies[2] = {fail(CoreError::invalid("not run")), fail(CoreError::invalid("not run"))};
    std::thread callers[2];
    for (int i = 0; i < 2; ++i)
      callers[i] = std::thread([&, i] {
        // `i` is captured by value because the loop goes on changing it; each thread then writes
        // only its own slot.
        start.arrive_and_wait();
        replies[i] = call("propose_notes", args);
      });
    for (std::thread& t : callers) t.join();
    for (const Result<Json>& r : replies) ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ((*replies[0])["proposal_id"], (*replies[1])["proposal_id"]) << with_request_id;
    EXPECT_EQ(generations(), before + 1) << with_request_id;
    // Sets the first round's proposal aside so that nothing is waiting in the second round, whose
    // one new row must then come from its own two calls.
    must_exec(db(), "UPDATE exploration_generations SET archived_at = 7 WHERE provider = 'mcp'");
  }
}

TEST_F(ProposeNotes, AtMostTenProposalsWaitPerClient) {
  std::vector<std::string> made;
  made.reserve(10);
  // Each text differs, since an identical one would return the waiting proposal and the count
  // would never reach ten.
  for (int i = 0; i < 10; ++i) made.push_back(propose(one_note({thoughts_[0]}, "note " + std::to_string(i))));
  expect_refusal(call("propose_notes", one_note({thoughts_[0]}, "the eleventh")), "invalid",
                 "10 of this client's proposals are waiting for the user's review: wait until they have decided on "
                 "them");
  // The limit counts per client, so a second client can still propose while the first is full.
  std::string someone_else = client("Second", true);
  EXPECT_TRUE(call_as(someone_else, "propose_notes", one_note({thoughts_[0]}, "theirs")));

  // Setting one aside leaves nine waiting. The eleventh text is then accepted and brings the count
  // back to ten, so the twelfth is refused.
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 7 WHERE id = '" + made[3] + "'");
  EXPECT_TRUE(call("propose_notes", one_note({thoughts_[0]}, "the eleventh")));
  expect_refusal(call("propose_notes", one_note({thoughts_[0]}, "the twelfth")), "invalid",
                 "10 of this client's proposals are waiting for the user's review: wait until they have decided on "
                 "them");
}

// The counterpart of the refusal cases: each limit is met exactly and the call must succeed.
TEST_F(ProposeNotes, AcceptedAtTheLimitsOfEveryArgument) {
  std::vector<Json> forty(40, Json{{"text", "t"}, {"sources", {thoughts_[0]}}});
  forty[0]["title"] = std::string(200, 'T');
  // Uses a letter that takes two bytes in UTF-8, so the text is 40,000 bytes long but only 20,000
  // characters. A limit counted in bytes would refuse it.
  forty[0]["text"] = [] {
    std::string letters;
    for (int i = 0; i < 20'000; ++i) letters += "\u00e9";
    return letters;
  }();
  // A null list of sources is treated as if the key were absent.
  forty[1]["sources"] = nullptr;
  // d0 to d6 form a chain of seven notes at depths 0 to 6, the deepest nesting allowed.
  for (int i = 0; i < 7; ++i) {
    forty[2 + i]["id"] = "d" + std::to_string(i);
    if (i > 0) forty[2 + i]["parent"] = "d" + std::to_string(i - 1);
  }
  Json args = {{"request_id", std::string(120, 'r')}, {"title", std::string(200, 'P')}, {"notes", forty},
               {"unknown_key", "ignored"}};
  auto reply = call("propose_notes", args);
  ASSERT_TRUE(reply) << reply.error().display();
  // Most of the forty notes are alike, and each still gets its own section: notes within one
  // proposal are not merged.
  EXPECT_EQ((*reply)["sections"], 40);
  // SQLite's length() counts characters for text, so 20,000 means that nothing was cut off.
  EXPECT_EQ(count("SELECT MAX(length(body)) FROM exploration_note_proposals"), 20'000);
}

TEST_F(ProposeNotes, UnreadableSourcesAreDroppedAndCountedOnTheirSection) {
  std::string secret = thought(hidden_, "hidden");
  std::string figures = thought(shared_, "We sold 1,200 copies", "at 45% margin");
  // The blank titles are deliberate: the proposal falls back to "Proposed notes" and the third
  // note to "Section 3", named after its place in the list.
  Json args = {{"title", "  "},
               {"notes",
                {{{"title", "Counted"}, {"text", "Sales"}, {"sources", {thoughts_[0], secret, thoughts_[0], "nope"}}},
                 {{"title", "Untraced"}, {"text", "No sources"}},
                 {{"title", " \t "}, {"text", "1,200 copies at 45% margin, 3 weeks, 12 stores"}, {"sources", {figures}}}}}};
  std::string id = propose(args);
  EXPECT_EQ(column(id, "title || '|' || findings"), "Proposed notes|[]");
  auto findings_of = [&](const std::string& title) {
    return column(title, "findings", "exploration_note_proposals", "title");
  };
  // The hidden thought and "nope" make up the 2. The repeated readable thought is not counted as
  // removed and is stored once, as the next check shows.
  EXPECT_EQ(findings_of("Counted"), R"([{"kind":"dropped_tags","message":"2 cited id(s) named nothing this client )"
                                    R"(may read and were removed."}])");
  EXPECT_EQ(column("Counted", "sources", "exploration_note_proposals", "title"),
            R"([{"tag":"","source_type":"entry","id":")" + thoughts_[0] + R"(","rev":1,"contexts":[")" + shared_ +
                R"("]}])");
  EXPECT_EQ(findings_of("Untraced"),
            R"([{"kind":"untraced","message":"Not traced to your notes: no source was cited for this section."}])");
  // 1,200 and 45% occur in the cited thought and are not reported. Of the two figures that do not
  // occur there, only 12 is expected in the message, not the 3.
  EXPECT_EQ(findings_of("Section 3"), R"([{"kind":"unsupported_figures","message":"Check these figures; they are )"
                                      R"(not in the cited notes: 12"}])");
}

TEST_F(ProposeNotes, TheContextsCitedFirstComeFirst) {
  std::string from_other = thought(other_, "in the reading club");
  // The second note cites the other context again after the shared one, which must neither add a
  // row nor change the order.
  std::string id = propose(Json{{"notes",
                                 {{{"text", "b first"}, {"sources", {from_other}}},
                                  {{"text", "then a"}, {"sources", {thoughts_[0], from_other}}}}}});
  // The context cited first becomes the proposal's own and has the role origin; the next one is
  // contributing, at position 1.
  EXPECT_EQ(column(id, "context_id"), other_);
  EXPECT_EQ(text("SELECT group_concat(context_id || ':' || role || ':' || position, ' ') FROM (SELECT * FROM "
                 "exploration_generation_contexts WHERE generation_id = '" + id + "' ORDER BY position)"),
            other_ + ":origin:0 " + shared_ + ":contributing:1");
  EXPECT_NE(column(id, "scope").find(R"("contexts":[{"id":")" + other_ + R"(","standing":"saved"},{"id":")" + shared_ +
                                     R"(","standing":"saved"}])"),
            std::string::npos);
}

// Adds the notebook "nb": a root note with "pack" and "theme" beneath it, all generated from the
// shared context, so the client can read it entirely and may propose to it.
class ProposeToANotebook : public ProposeNotes {
 protected:
  void SetUp() override {
    ProposeNotes::SetUp();
    notebook("nb", "Release plan");
    generated_note("root", "nb", "Release", "Before release.", {shared_});
    generated_note("pack", "nb", "Packaging", "Make an installer.", {shared_}, "root");
    generated_note("theme", "nb", "Themes", "Later.", {shared_}, "root", 1);
  }
  // Sends a title on purpose, since a proposal to a notebook takes the notebook's name, "Release
  // plan", instead.
  Json to_notebook(std::vector<Json> notes) {
    return Json{{"notebook_id", "nb"}, {"title", "ignored for a notebook"}, {"notes", notes}};
  }
};

TEST_F(ProposeToANotebook, NotesReplaceCreateOrChangeNothing) {
  // Five notes, one for each outcome: unchanged apart from outer white space, child of that
  // unchanged note, real replacement, second claim on the same target, and a target that does not
  // exist. Only the first gets no section, which leaves 4.
  auto reply = call("propose_notes",
                    to_notebook({{{"id", "same"}, {"title", "Packaging"}, {"text", " Make an installer.\n"},
                                  {"replaces", "pack"}, {"sources", {"pack"}}},
                                 {{"parent", "same"}, {"title", "Signing"}, {"text", "Sign it."}, {"sources", {"pack"}}},
                                 {{"title", "Themes"}, {"text", "Dark theme first."}, {"replaces", "theme"},
                                  {"sources", {thoughts_[4]}}},
                                 {{"title", "Themes again"}, {"text", "Or light."}, {"replaces", "theme"},
                                  {"sources", {thoughts_[4]}}},
                                 {{"title", "Elsewhere"}, {"text", "Somewhere."}, {"replaces", "no-such-note"},
                                  {"sources", {thoughts_[4]}}}}));
  ASSERT_TRUE(reply) << reply.error().display();
  EXPECT_EQ((*reply)["sections"], 4);
  std::string id = (*reply)["proposal_id"].get<std::string>();
  EXPECT_EQ(column(id, "title || '|' || exploration_id || '|' || findings"), "Release plan|nb|[]");
  // The proposal comes first and the notebook second, in the order propose_notes lists its
  // subjects.
  EXPECT_EQ(text("SELECT subjects FROM ai_client_access_log"), "[\"" + id + "\",\"nb\"]");

  // The repeated note wrote nothing, so its child sits at the top level.
  EXPECT_EQ(sections_of(id), "Signing|0|-; Themes|1|-; Themes again|2|-; Elsewhere|3|-");
  // A replacement records the revision and text hash of the note it was based on, and keeps that
  // note's place beneath "root".
  EXPECT_EQ(column("Themes", "op || '|' || target_note_id || '|' || parent_note_id || '|' || base_rev || '|' || "
                             "base_hash || '|' || included || '|' || exploration_id",
                   "exploration_note_proposals", "title"),
            "replace|theme|root|1|" + note_text_hash("Themes", "Later.") + "|1|nb");
  // "theme" was already taken by the note before, so this one becomes a new note. The two dashes
  // stand for the missing target and base revision.
  EXPECT_EQ(column("Themes again", "op || COALESCE(target_note_id, '-') || COALESCE(base_rev, '-')",
                   "exploration_note_proposals", "title"),
            "create--");
  EXPECT_EQ(column("Elsewhere", "op || '|' || findings", "exploration_note_proposals", "title"),
            R"(create|[{"kind":"unknown_note","message":"It named a note that is not in this notebook, so it is )"
            R"(proposed as a new note."}])");
  // An existing note can be cited as a source too; it is stored as an exploration_note together
  // with the contexts it was generated from.
  EXPECT_EQ(column("Signing", "sources", "exploration_note_proposals", "title"),
            R"([{"tag":"","source_type":"exploration_note","id":"pack","rev":1,"contexts":[")" + shared_ + R"("]}])");
}

// The only note equals its target once outer white space is ignored, so no section remains. The
// proposal is still stored in review, and the finding sits on the proposal itself because there is
// no section to carry it.
TEST_F(ProposeToANotebook, AProposalThatChangesNothingStillWaitsWithItsFinding) {
  auto reply = call("propose_notes", to_notebook({{{"title", "Release"}, {"text", "Before release.  "},
                                                   {"replaces", "root"}, {"sources", {"root"}}}}));
  ASSERT_TRUE(reply) << reply.error().display();
  EXPECT_EQ((*reply)["sections"], 0);
  std::string id = (*reply)["proposal_id"].get<std::string>();
  EXPECT_EQ(column(id, "status || '|' || title || '|' || findings"),
            R"(review|Release plan|[{"kind":"no_changes","message":"The proposal changes nothing in the notebook. )"
            R"(Archive it to put it away."}])");
}

TEST_F(ProposeToANotebook, AChildBeneathALeftOutNoteSitsBeneathItsGrandparent) {
  // "mid" repeats the existing Packaging note and is left out, so Leaf moves up to "New top". It
  // takes position 0 there and Sibling follows at 1, leaving no gap for the missing note.
  std::string id = propose(to_notebook({{{"id", "top"}, {"title", "New top"}, {"text", "t"}, {"sources", {"root"}}},
                                        {{"id", "mid"}, {"parent", "top"}, {"title", "Packaging"},
                                         {"text", "Make an installer."}, {"replaces", "pack"}, {"sources", {"root"}}},
                                        {{"parent", "mid"}, {"title", "Leaf"}, {"text", "t"}, {"sources", {"root"}}},
                                        {{"parent", "top"}, {"title", "Sibling"}, {"text", "t"}, {"sources", {"root"}}}}));
  EXPECT_EQ(sections_of(id), "New top|0|-; Leaf|0|New top; Sibling|1|New top");
}

}  // namespace
}  // namespace mor
