/*
 * Drives the thought operations against seeded rows and reads back what they stored, logged and
 * announced. One test needs no database and checks the table of kinds and states; the others share
 * ThoughtStandings under three alias names, so gtest groups them by operation while the seed stays
 * the same. Successful calls are compared through the compact standing line and, where it matters,
 * the change trail, the revision data and the announcements. Refused calls are compared by their
 * error, and their tests end by checking that nothing was written.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/records/link_id.h"
#include "core/services/thoughts/entry_rules.h"
#include "core/services/thoughts/thought_fixture.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {
namespace {

using testing::must_exec;

constexpr std::string_view kMoved = "this thought was moved to another context; restore it here first";

// One thought of each standing the operations meet, all at rev 2.
class ThoughtStandings : public testing::ThoughtTest {
 protected:
  void SetUp() override {
    ThoughtTest::SetUp();
    // Rev 2 and the old times make a write easy to see: a changed thought goes to rev 3, and a new
    // resolved_at of 50000 cannot be mistaken for the seeded 20. The thoughts inserted without a
    // rev, such as beneath, start at 1.
    must_exec(db(), R"(
      INSERT INTO entries(id, context_id, kind, body, state, resolved_at, in_progress, considered, moved_to, moved_at,
                          created_at, updated_at, rev) VALUES
        ('q-busy', 'c1', 'question', 'why?', 'open', NULL, 1, 0, NULL, NULL, 5, 5, 2),
        ('q-done', 'c1', 'question', 'who?', 'resolved', 20, 0, 0, NULL, NULL, 5, 20, 2),
        ('q-dropped', 'c1', 'question', 'how?', 'dropped', 20, 0, 0, NULL, NULL, 5, 20, 2),
        ('q-away', 'c1', 'question', 'where?', 'open', NULL, 0, 0, 'c2', 30, 5, 30, 2),
        ('q-shelved', 'c-old', 'question', 'when?', 'open', NULL, 0, 0, NULL, NULL, 5, 5, 2),
        ('decision', 'c1', 'decision', 'SQLite', 'open', NULL, 0, 0, NULL, NULL, 5, 5, 2),
        ('insight', 'c1', 'insight', 'search first', 'open', NULL, 0, 0, NULL, NULL, 5, 5, 2),
        ('act-busy', 'c1', 'action', 'build the form', 'open', NULL, 1, 0, NULL, NULL, 5, 5, 2),
        ('act-done', 'c1', 'action', 'sketch it', 'resolved', 20, 0, 0, NULL, NULL, 5, 20, 2),
        ('noted', 'c1', 'thought', 'dark theme later', 'open', NULL, 0, 1, NULL, NULL, 5, 5, 2),
        ('t-dropped', 'c1', 'thought', 'share it', 'dropped', 20, 0, 0, NULL, NULL, 5, 20, 2),
        ('seen', 'c1', 'observation', 'rate mattered', 'open', NULL, 0, 0, NULL, NULL, 5, 5, 2);
      INSERT INTO entries(id, context_id, kind, body, parent_id, created_at, updated_at)
        VALUES ('beneath', 'c1', 'thought', 'try both', 'q-busy', 6, 6);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at)
        VALUES ('binned', 'c1', 'question', 'gone?', 5, 5, 6);
    )");
    // This comes after the inserts so that the seeded rows count as the starting point for the
    // checks that nothing was written.
    remember_rows();
  }
  // kind, state, resolved_at, in_progress, considered, rev
  std::string standing(std::string_view id) {
    // The coalesce is needed because joining text with NULL in SQL gives NULL for the whole line.
    // The seeded q-busy reads "question open - 1 0 2".
    return entry_row(id, "kind || ' ' || state || ' ' || coalesce(resolved_at, '-') || ' ' || in_progress || ' ' || "
                         "considered || ' ' || rev");
  }
  std::string answers_to(std::string_view question) {
    // Each live answer link gives its source id, a space, its note and a closing bar, with an
    // empty separator between links. A link without a note therefore reads "<id> |". The outer
    // coalesce turns the NULL of a question with no answers into an empty string.
    return text("SELECT coalesce(group_concat(from_id || ' ' || note || '|', ''), '') FROM links WHERE "
                "relation = 'answers' AND from_type = 'entry' AND to_type = 'entry' AND deleted_at IS NULL AND "
                "to_id = '" + std::string(question) + "'");
  }
};

using AnsweringQuestions = ThoughtStandings;
using ChangingStates = ThoughtStandings;
using MarkingThoughts = ThoughtStandings;

TEST(StateRules, EachKindTakesOnlyItsStates) {
  // Per kind in declaration order, which of open, resolved, dropped, superseded it may take.
  const std::pair<EntryKind, std::string_view> allowed[] = {
      {EntryKind::Thought, "1010"}, {EntryKind::Observation, "1010"}, {EntryKind::Question, "1110"},
      {EntryKind::Decision, "1011"}, {EntryKind::Insight, "1010"},   {EntryKind::Action, "1110"},
      {EntryKind::Fact, "1010"},
  };
  // The order must match the digits of the patterns, because the index i picks both. For a
  // decision, "1011" has 0 at index 1, so resolved must be refused, and 1 at index 3, so
  // superseded must pass.
  const EntryState states[] = {EntryState::Open, EntryState::Resolved, EntryState::Dropped, EntryState::Superseded};
  for (const auto& [kind, pattern] : allowed) {
    for (size_t i = 0; i < 4; ++i) {
      auto checked = check_state_for_kind(kind, states[i]);
      EXPECT_EQ(checked.has_value(), pattern[i] == '1') << entry_kind_word(kind) << " " << entry_state_word(states[i]);
      if (!checked) {
        EXPECT_EQ(checked.error().text(), "a " + std::string(entry_kind_word(kind)) + " cannot be " +
                                              std::string(entry_state_word(states[i])));
      }
    }
  }
}

TEST_F(AnsweringQuestions, AnAnswerResolvesTheQuestionAndStopsItsProgress) {
  // The call returns the new answer, not the question, so the question's own change has to be read
  // from the database below.
  auto answer = answer_question(vault_, "q-busy", "because of overfitting");
  ASSERT_TRUE(answer) << answer.error().display();
  EXPECT_EQ(answer->kind, EntryKind::Thought);
  EXPECT_EQ(answer->body, "because of overfitting");
  EXPECT_EQ(answer->context_id, "c1");
  EXPECT_EQ(answer->rationale, "");
  EXPECT_FALSE(answer->parent_id);
  // Against the seeded line, the state is resolved, the time is stamped, the progress flag went
  // from 1 to 0 and the rev from 2 to 3, all in a single step of the rev.
  EXPECT_EQ(standing("q-busy"), "question resolved 50000 0 0 3");
  EXPECT_EQ(answers_to("q-busy"), answer->id + " |");
  // A link's id follows from its two ends and its relation, so computing it again here must find
  // exactly the one stored row.
  EXPECT_EQ(count("SELECT count(*) FROM links WHERE id = '" +
                  link_id(EntityType::Entry, answer->id, Relation::Answers, EntityType::Entry, "q-busy") + "'"),
            1);
  // The trail shows the order of the writes: the answer must exist before the link to it, and the
  // question is resolved last. The context is logged with both entry writes but carries the number
  // 3 each time, and it is announced only once below.
  EXPECT_EQ(trail(), "entry put 1, context put 3, link put 1, entry put 3, context put 3");
  // The cleared progress flag has no key in the revision data, while a set one is stored as true.
  // A missing parent is kept as an empty string, not as null.
  EXPECT_EQ(text("SELECT data FROM revisions WHERE entity_id = 'q-busy'"),
            R"({"body":"why?","kind":"question","parent_id":"","rationale":"","state":"resolved"})");
  EXPECT_EQ(announced(), "entry created, context updated, link created, entry updated");
  // What sits beneath the question stays there.
  EXPECT_EQ(entry_row("beneath", "parent_id || ' ' || rev"), "q-busy 1");
}

TEST_F(AnsweringQuestions, ADroppedQuestionIsResolvedAndAResolvedOneStaysAsItWas) {
  ASSERT_TRUE(answer_question(vault_, "q-dropped", "like this"));
  // The resolved_at of 20 from the time it was dropped is replaced, since the question now enters
  // a different state.
  EXPECT_EQ(standing("q-dropped"), "question resolved 50000 0 0 3");

  // Dropping the batches of the first answer leaves only those of the second for the check of
  // announcements below.
  batches_.clear();
  auto second = answer_question(vault_, "q-done", "Anna, she has the bigger car");
  ASSERT_TRUE(second) << second.error().display();
  // The time stays 20 and the rev 2: only the answer and its link are new, which is why no "entry
  // updated" is announced at the end.
  EXPECT_EQ(standing("q-done"), "question resolved 20 0 0 2");
  EXPECT_EQ(answers_to("q-done"), second->id + " |");
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity_id = 'q-done'"), 0);
  EXPECT_EQ(announced(), "entry created, context updated, link created");
}

TEST_F(AnsweringQuestions, RefusalsWriteNothing) {
  struct Case {
    std::string id;
    std::string body;
    ErrorKind kind;
    std::string text;
  };
  // A body of nothing but white space counts as empty. The rows for q-busy and q-shelved are
  // questions that could otherwise be answered, so their refusals come from the text and from the
  // context, not from the thought's kind.
  const Case cases[] = {
      {"nobody", "x", ErrorKind::NotFound, "entry nobody"},
      {"binned", "x", ErrorKind::NotFound, "entry binned"},
      {"q-away", "x", ErrorKind::Invalid, std::string(kMoved)},
      {"decision", "x", ErrorKind::Invalid, "only a question can be answered"},
      {"q-busy", " \n ", ErrorKind::Invalid, "an entry needs some text"},
      {"q-shelved", "x", ErrorKind::Invalid, "this context is in the Archive. Restore it first"},
  };
  for (const auto& c : cases) {
    auto refused = answer_question(vault_, c.id, c.body);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.text;
    EXPECT_EQ(refused.error().text(), c.text);
  }
  expect_nothing_written();
}

TEST_F(ChangingStates, LeavingOpenStampsResolvedAtAndReturningClearsIt) {
  struct Case {
    std::string id;
    EntryState state;
    std::string after;
  };
  // The rows cover more than leaving open. act-done goes from one closed state to another and gets
  // a new time in place of 20, act-busy loses its progress flag, and noted keeps its considered
  // flag at 1 while being dropped.
  const Case cases[] = {
      {"insight", EntryState::Dropped, "insight dropped 50000 0 0 3"},
      {"decision", EntryState::Superseded, "decision superseded 50000 0 0 3"},
      {"act-busy", EntryState::Resolved, "action resolved 50000 0 0 3"},
      {"act-done", EntryState::Dropped, "action dropped 50000 0 0 3"},
      {"t-dropped", EntryState::Open, "thought open - 0 0 3"},
      {"q-done", EntryState::Open, "question open - 0 0 3"},
      {"noted", EntryState::Dropped, "thought dropped 50000 0 1 3"},
  };
  for (const auto& c : cases) {
    auto changed = change_entry_state(vault_, c.id, c.state, std::nullopt);
    ASSERT_TRUE(changed) << c.id << ": " << changed.error().display();
    EXPECT_EQ(changed->state, c.state);
    EXPECT_EQ(changed->rev, 3);
    EXPECT_EQ(standing(c.id), c.after) << c.id;
    // Each id occurs once in the cases, so its only revision is the one this change wrote.
    EXPECT_EQ(text("SELECT json_extract(data, '$.state') FROM revisions WHERE entity_id = '" + c.id + "'"),
              entry_state_word(c.state));
  }
  // One log row for each case shows that no change was written twice.
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity_type = 'entry'"), static_cast<int64_t>(std::size(cases)));
  // A change made by the user counts as activity in the context, unlike the assistant's mark in
  // the last test.
  EXPECT_EQ(count("SELECT last_active_at FROM contexts WHERE id = 'c1'"), kNow);
}

TEST_F(ChangingStates, TheStateItAlreadyHasWritesNothing) {
  // Two of these are closed already. Writing them again would replace their resolved_at of 20, so
  // the unchanged rows also show that the first time is kept.
  const std::pair<std::string, EntryState> same[] = {
      {"insight", EntryState::Open}, {"q-done", EntryState::Resolved}, {"t-dropped", EntryState::Dropped}};
  for (const auto& [id, state] : same) {
    auto stored = change_entry_state(vault_, id, state, std::nullopt);
    ASSERT_TRUE(stored) << stored.error().display();
    EXPECT_EQ(stored->rev, 2);
  }
  expect_nothing_written();
}

TEST_F(ChangingStates, ResolvingAQuestionCanCarryAnAnswerOfAnyKind) {
  // The answer here is a decision, where answer_question makes a plain thought. The call returns
  // the question, so the answer has to be found by its body.
  auto resolved = change_entry_state(vault_, "q-busy", EntryState::Resolved, Answer{EntryKind::Decision, "go"});
  ASSERT_TRUE(resolved) << resolved.error().display();
  EXPECT_EQ(resolved->id, "q-busy");
  EXPECT_EQ(resolved->state, EntryState::Resolved);
  EXPECT_FALSE(resolved->in_progress);
  std::string answer = text("SELECT id FROM entries WHERE body = 'go'");
  EXPECT_EQ(entry_row(answer, "kind || ' ' || context_id || ' ' || coalesce(parent_id, '-') || ' [' || rationale || ']'"),
            "decision c1 - []");
  EXPECT_EQ(answers_to("q-busy"), answer + " |");
  // The order differs from answer_question: the question is resolved first, then the answer and
  // its link are written. A refused answer therefore has to undo a state change already made.
  EXPECT_EQ(trail(), "entry put 3, context put 3, entry put 1, context put 3, link put 1");
  EXPECT_EQ(announced(), "entry updated, context updated, entry created, link created");

  // An already resolved question keeps its standing and still takes the answer.
  ASSERT_TRUE(change_entry_state(vault_, "q-done", EntryState::Resolved, Answer{EntryKind::Thought, "Anna"}));
  EXPECT_EQ(standing("q-done"), "question resolved 20 0 0 2");
  EXPECT_NE(answers_to("q-done"), "");
}

TEST_F(ChangingStates, AThoughtInTheArchiveChangesStateButTakesNoAnswer) {
  // The archived context does not block a plain state change, and both of its times move to 50000
  // as they would for an active one.
  ASSERT_TRUE(change_entry_state(vault_, "q-shelved", EntryState::Dropped, std::nullopt));
  EXPECT_EQ(standing("q-shelved"), "question dropped 50000 0 0 3");
  EXPECT_EQ(text("SELECT last_active_at || ' ' || updated_at FROM contexts WHERE id = 'c-old'"), "50000 50000");

  // The question is dropped by now, so resolving it would be a real change. Seeing it still
  // dropped at rev 3 afterwards shows that the refused answer took the state change back with it.
  auto refused = change_entry_state(vault_, "q-shelved", EntryState::Resolved, Answer{EntryKind::Thought, "x"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "this context is in the Archive. Restore it first");
  EXPECT_EQ(standing("q-shelved"), "question dropped 50000 0 0 3");
}

TEST_F(ChangingStates, RefusalsWriteNothing) {
  struct Case {
    std::string id;
    EntryState state;
    std::optional<Answer> answer;
    ErrorKind kind;
    std::string text;
  };
  const Answer some{EntryKind::Thought, "an answer"};
  // Several rows fix which check comes first. q-away is already open, yet asking for open is
  // refused, so the moved check runs before the shortcut for an unchanged state. An insight given
  // an answer is refused for its state, so that rule runs before the one about answers. act-busy
  // may be resolved as an action, and only the answer makes the request invalid.
  const Case cases[] = {
      {"nobody", EntryState::Dropped, std::nullopt, ErrorKind::NotFound, "entry nobody"},
      {"binned", EntryState::Dropped, std::nullopt, ErrorKind::NotFound, "entry binned"},
      {"q-away", EntryState::Dropped, std::nullopt, ErrorKind::Invalid, std::string(kMoved)},
      {"q-away", EntryState::Open, std::nullopt, ErrorKind::Invalid, std::string(kMoved)},
      {"insight", EntryState::Resolved, std::nullopt, ErrorKind::Invalid, "a insight cannot be resolved"},
      {"act-busy", EntryState::Superseded, std::nullopt, ErrorKind::Invalid, "a action cannot be superseded"},
      {"insight", EntryState::Resolved, some, ErrorKind::Invalid, "a insight cannot be resolved"},
      {"q-busy", EntryState::Dropped, some, ErrorKind::Invalid, "only resolving a question can carry an answer"},
      {"act-busy", EntryState::Resolved, some, ErrorKind::Invalid, "only resolving a question can carry an answer"},
      {"q-busy", EntryState::Resolved, Answer{EntryKind::Thought, "\t"}, ErrorKind::Invalid,
       "an entry needs some text"},
  };
  for (const auto& c : cases) {
    auto refused = change_entry_state(vault_, c.id, c.state, c.answer);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.text;
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // The state change made before a refused answer is rolled back with it.
  EXPECT_EQ(standing("q-busy"), "question open - 1 0 2");
  expect_nothing_written();
}

TEST_F(MarkingThoughts, ProgressIsForOpenActionsAndQuestions) {
  must_exec(db(), "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, rev) "
                  "VALUES ('todo', 'c1', 'action', 'book the cottage', 5, 5, 2)");
  before_ = stored_rows();
  auto started = mark_entry_in_progress(vault_, "todo", true);
  ASSERT_TRUE(started) << started.error().display();
  EXPECT_TRUE(started->in_progress);
  EXPECT_EQ(standing("todo"), "action open - 1 0 3");
  // SQLite's json_extract gives a JSON true as the number 1.
  EXPECT_EQ(text("SELECT json_extract(data, '$.in_progress') FROM revisions WHERE entity_id = 'todo'"), "1");
  EXPECT_EQ(trail(), "entry put 3, context put 3");

  // Asking again for what is stored writes nothing; so does clearing what is clear.
  batches_.clear();
  before_ = stored_rows();
  EXPECT_EQ(mark_entry_in_progress(vault_, "todo", true)->rev, 3);
  // A resolved action could not be set in progress, but clearing its flag passes the rule and
  // finds it already clear, so the rev stays 2.
  EXPECT_EQ(mark_entry_in_progress(vault_, "act-done", false)->rev, 2);
  EXPECT_EQ(stored_rows(), before_);
  EXPECT_TRUE(batches_.empty());

  auto stopped = mark_entry_in_progress(vault_, "q-busy", false);
  ASSERT_TRUE(stopped) << stopped.error().display();
  EXPECT_EQ(standing("q-busy"), "question open - 0 0 3");
}

TEST_F(MarkingThoughts, TakenIntoAccountIsForPlainThoughtsAndKeepsTheState) {
  // An observation counts as a plain thought here, as a thought does. Only the flag and the rev
  // change: the state stays open and no resolved_at is set.
  auto marked = mark_entry_considered(vault_, "seen", true);
  ASSERT_TRUE(marked) << marked.error().display();
  EXPECT_EQ(standing("seen"), "observation open - 0 1 3");
  batches_.clear();
  EXPECT_EQ(mark_entry_considered(vault_, "seen", true)->rev, 3);
  EXPECT_TRUE(batches_.empty());

  ASSERT_TRUE(mark_entry_considered(vault_, "noted", false));
  EXPECT_EQ(standing("noted"), "thought open - 0 0 3");
  // Clearing fits a thought of any kind.
  EXPECT_EQ(mark_entry_considered(vault_, "decision", false)->rev, 2);
}

TEST_F(MarkingThoughts, RefusalsWriteNothing) {
  struct Case {
    std::string name;
    std::function<Result<Entry>()> run;
    std::string text;
  };
  const std::string progress = "only an action or question that is still open can be in progress";
  const std::string plain = "only a plain thought can be marked addressed";
  // Each case holds a call, because the two operations share one table. The moved rows include
  // clearing, which is refused as well: the moved check runs before the flag is looked at. The
  // missing and deleted rows fail even earlier, when the thought is read.
  const Case cases[] = {
      {"resolved action", [&] { return mark_entry_in_progress(vault_, "act-done", true); }, progress},
      {"dropped question", [&] { return mark_entry_in_progress(vault_, "q-dropped", true); }, progress},
      {"thought", [&] { return mark_entry_in_progress(vault_, "noted", true); }, progress},
      {"decision", [&] { return mark_entry_in_progress(vault_, "decision", true); }, progress},
      {"question", [&] { return mark_entry_considered(vault_, "q-busy", true); }, plain},
      {"insight", [&] { return mark_entry_considered(vault_, "insight", true); }, plain},
      {"moved, setting", [&] { return mark_entry_in_progress(vault_, "q-away", true); }, std::string(kMoved)},
      {"moved, clearing", [&] { return mark_entry_in_progress(vault_, "q-away", false); }, std::string(kMoved)},
      {"moved, considered", [&] { return mark_entry_considered(vault_, "q-away", false); }, std::string(kMoved)},
      {"missing", [&] { return mark_entry_considered(vault_, "nobody", false); }, "entry nobody"},
      {"deleted", [&] { return mark_entry_in_progress(vault_, "binned", false); }, "entry binned"},
  };
  for (const auto& c : cases) {
    auto refused = c.run();
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().text(), c.text) << c.name;
  }
  expect_nothing_written();
}

TEST_F(MarkingThoughts, AnAssistantsMarkMovesOnlyTheContextsUpdateTime) {
  // The first call succeeds without a write, so the times checked below come from the second call
  // alone.
  ASSERT_TRUE(mark_entry_in_progress(assistant(), "act-done", false));  // nothing to change
  ASSERT_TRUE(mark_entry_considered(assistant(), "seen", true));
  // last_active_at stays at 10 while updated_at becomes 50000: an assistant's write changes the
  // context but does not count as the user being active in it.
  EXPECT_EQ(text("SELECT last_active_at || ' ' || updated_at FROM contexts WHERE id = 'c1'"), "10 50000");
  // The revision names the assistant as the actor, taken from the vault handle that the call was
  // made through.
  EXPECT_EQ(text("SELECT actor_kind || ':' || actor_identity FROM revisions WHERE entity_id = 'seen'"),
            "assistant:Quillmate");
}

}  // namespace
}  // namespace mor
