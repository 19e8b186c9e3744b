/*
 * Checks how the material of a conversion is picked from a vault: which contexts may send, which
 * notebooks and notes travel with them, what is left out and what the user is asked. The fixture
 * tests start from one origin context holding one thought, add rows around it and call
 * select_material through select(), so a result depends on those rows and the options passed. The
 * last test fills two vaults of its own with plain inserts and compares the serialized selections,
 * which checks ordering apart from the fixture.
 */
#include "core/services/conversion/selection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/vault_operations.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::sql_quote;
using testing::test_destination;

// The expected counts below include what this fixture adds: the origin alone already accounts for
// one context, one source and one thought.
class MaterialSelectionTest : public testing::ConversionTestVault {
 protected:
  // The base class sets up first, then the origin is made, then the thought, because the thought
  // row carries the origin's id.
  void SetUp() override {
    ConversionTestVault::SetUp();
    origin_ = ai_context("Garden shed");
    first_thought_ = thought(origin_, "Which wood should we use?");
  }
  // A failed insert is reported with EXPECT, not ASSERT, because ASSERT can only be used in
  // functions returning void; the caller then gets an empty id and the test goes on.
  std::string thought(const std::string& context_id, const std::string& body) {
    auto made = add_entry(vault_, NewEntry{context_id, std::nullopt, EntryKind::Thought, body, std::nullopt});
    EXPECT_TRUE(made) << made.error().display();
    return made ? made->id : "";
  }
  // Overwrites context_id in its own copy of the options, so tests can leave it unset and the
  // caller's options stay as they were for a second call.
  Result<MaterialSelection> select(ConversionOptions options) {
    options.context_id = origin_;
    return select_material(vault_, origin_, test_destination(), options);
  }
  // A missing id records a failure before returning Converted, so the test fails even where the
  // fallback happens to equal the expected standing.
  Standing standing_in(const MaterialSelection& s, const std::string& id) {
    for (const SelectedContext& c : s.contexts)
      if (c.context_id == id) return c.standing;
    ADD_FAILURE() << "no standing for " << id;
    return Standing::Converted;
  }

  std::string origin_;
  // Notebooks are tied to the origin by linking them to this thought.
  std::string first_thought_;
};

// Six further contexts walk through the order in which a standing is settled: unavailability
// first, then the saved setting, then the answer for this run, then the need for one. The second
// row shows a saved setting outranking a declined answer; the last shows the archive mark
// outranking both a saved setting and an allowed answer.
TEST_F(MaterialSelectionTest, AFurtherContextStandsByItsOwnSettingThenByTheAnswerGiven) {
  struct Row {
    // Also the title of the context, so renaming a row can move its question in the title-sorted
    // list checked below.
    const char* name;
    bool ai_on;
    bool granted;
    std::optional<ContextAnswer> answer;
    const char* state;  // "", "archived"
    Standing standing;
    // Whether the context's own material goes out: true here for Saved and AllowedOnce, false for
    // the other three standings.
    bool sends;
  };
  const Row rows[] = {
      {"saved", true, true, std::nullopt, "", Standing::Saved, true},
      {"saved although declined", true, true, ContextAnswer::Declined, "", Standing::Saved, true},
      {"on, not allowed, allowed once", true, false, ContextAnswer::AllowedOnce, "", Standing::AllowedOnce, true},
      {"off, declined", false, false, ContextAnswer::Declined, "", Standing::Declined, false},
      {"off, no answer", false, false, std::nullopt, "", Standing::NeedsAnswer, false},
      {"archived", true, true, ContextAnswer::AllowedOnce, "archived", Standing::Unavailable, false},
  };
  ConversionOptions options;
  std::vector<std::string> ids;
  for (const Row& row : rows) {
    std::string id = context(row.name);
    if (row.ai_on) ASSERT_TRUE(set_context_ai_enabled(vault_, id, true));
    if (row.granted) allow(id);
    thought(id, std::string("A thought of ") + row.name);
    if (row.answer) options.answers.push_back({id, *row.answer});
    // Archived only after its thought has been added, so the context does hold material that its
    // standing must keep back.
    if (std::string(row.state) == "archived") must_exec(db(), "UPDATE contexts SET archived_at = 3 WHERE id = " + sql_quote(id));
    options.extra_contexts.push_back(id);
    ids.push_back(id);
  }
  // Listed twice, and the origin among them: each is considered once.
  options.extra_contexts.push_back(ids[0]);
  options.extra_contexts.push_back(origin_);
  auto s = select(options);
  ASSERT_TRUE(s) << s.error().display();
  // Eight extra ids were passed, the six rows plus a repeat and the origin, yet the result is
  // seven: the origin once and each row once.
  ASSERT_EQ(s->contexts.size(), 1 + std::size(rows));
  std::vector<std::string> sources{origin_};
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(standing_in(*s, ids[i]), rows[i].standing) << rows[i].name;
    if (rows[i].sends) sources.push_back(ids[i]);
  }
  // Compared as an ordered list: the origin leads and the sending contexts follow, here in the
  // order they were made and listed.
  EXPECT_EQ(s->sources, sources);
  EXPECT_EQ(s->thoughts, 4);  // the origin's and the three sending contexts'
  // Four thoughts, and one further item for each of the four contexts that send.
  EXPECT_EQ(s->items.size(), 4u + 4u);
  EXPECT_EQ(s->items[1].tag, "c2");
  // Equal reasons are not merged for contexts: the declined one and the unanswered one each keep
  // an entry with a count of 1.
  EXPECT_EQ(s->left_out, (std::vector<LeftOut>{{"a chosen context", "it is not allowed for this run", 1},
                                               {"a chosen context", "it is not allowed for this run", 1},
                                               {"a chosen context", "it is archived or deleted", 1}}));
  // Asked about: chosen ones with an answer or none, sorted by title; an archived one is not asked.
  std::vector<std::string> asked;
  // The suffix folds the chosen flag into the compared text, so title order and flag are checked
  // together.
  for (const ContextQuestion& q : s->questions) asked.push_back(q.title + (q.chosen ? " chosen" : ""));
  EXPECT_EQ(asked, (std::vector<std::string>{"off, declined chosen", "off, no answer chosen",
                                             "on, not allowed, allowed once chosen"}));
  // The first question is the declined context, as "off, declined" sorts before "off, no answer".
  // Having an answer does not remove the question; it is carried along with it.
  const ContextQuestion& declined = s->questions[0];
  EXPECT_EQ(declined.answer, ContextAnswer::Declined);
  EXPECT_EQ(declined.items, 2u);  // its one thought and its own fields
  // Only the rendered thought line counts here: 16 characters of "- [t1] Thought: " and 26 of body
  // give 42.
  EXPECT_EQ(declined.chars, std::string("- [t1] Thought: A thought of off, declined").size());
  // Four characters to a token, rounded up: (42 + 3) / 4 is 11.
  EXPECT_EQ(declined.estimated_tokens, (declined.chars + 3) / 4);
  // Branches of every context that was looked at, declined ones too.
  EXPECT_EQ(s->branches.size(), 1u + 3u + 2u);

  // A deleted context named as an extra refuses the whole selection, unlike the archived one
  // above, which is kept and reported as Unavailable.
  std::string gone = context("Gone");
  must_exec(db(), "UPDATE contexts SET deleted_at = 3 WHERE id = " + sql_quote(gone));
  auto refused = select(ConversionOptions{.extra_contexts = {gone}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "not found: context " + gone);
}

// Four notebooks cover the ways a note can come in or stay out: linked, linked but unticked, named
// as input, and the one being updated. Together they hold eight notes; four are included and four
// are left out, so the two lists checked below account for each of them.
TEST_F(MaterialSelectionTest, NotebooksComeWithTheirNotesUnlessUntickedOrHeldBack) {
  std::string waiting = context("Waiting for an answer");  // AI off, not answered
  std::string shelved = ai_context("Shelved");
  must_exec(db(), "UPDATE contexts SET archived_at = 3 WHERE id = " + sql_quote(shelved));
  // The trailing numbers 5, 6 and 2 give the notebooks' ages. The input notebook is the oldest of
  // the three but still comes last, because linked notebooks are listed first.
  notebook("nb-linked", "Linked plans", 5);
  link_thought("nb-linked", first_thought_);
  user_note("by-hand", "nb-linked", "Written by hand", 0);
  generated_note("from-origin", "nb-linked", "Generated from the origin", {origin_}, 1);
  generated_note("from-waiting", "nb-linked", "Carries the waiting context", {waiting}, 2);
  generated_note("from-shelved", "nb-linked", "Carries the shelved context", {shelved}, 3);
  notebook("nb-unticked", "Unticked", 6);
  link_thought("nb-unticked", first_thought_);
  generated_note("unticked-1", "nb-unticked", "One", {origin_});
  user_note("unticked-2", "nb-unticked", "Two", 1);
  notebook("nb-input", "Named as input", 2);
  user_note("input-note", "nb-input", "Input", 0);
  notebook("nb-target", "Being updated", 1);
  link_thought("nb-target", first_thought_);
  generated_note("target-note", "nb-target", "Updated", {origin_});

  ConversionOptions options;
  // The target is put among the unticked ones on purpose: its note is still included, so excluding
  // a notebook has no effect on the one being updated.
  options.excluded_notebooks = {"nb-unticked", "nb-target"};
  // nb-linked is both linked and named as input. It must appear once, as a linked notebook, which
  // is why its first flag is false below while that of nb-input is true.
  options.input_notebooks = {"nb-linked", "nb-input"};
  options.notebook_id = "nb-target";
  auto s = select(options);
  ASSERT_TRUE(s) << s.error().display();

  ASSERT_EQ(s->notebooks.size(), 3u);  // linked first by age, the input after; never the target
  std::vector<std::string> drawn_on{origin_, waiting, shelved};
  // The expected ids are sorted here because the result lists them ascending, whatever order the
  // contexts were created in.
  std::ranges::sort(drawn_on);
  // Four notes, two of them included: the handwritten one and the one drawn from the origin. All
  // three contexts are still listed, including the two whose notes are held back.
  EXPECT_EQ(s->notebooks[0], (ConversionNotebook{"nb-linked", "Linked plans", 4, 2, false, false, drawn_on}));
  EXPECT_EQ(s->notebooks[1], (ConversionNotebook{"nb-unticked", "Unticked", 2, 0, false, true, {origin_}}));
  EXPECT_EQ(s->notebooks[2], (ConversionNotebook{"nb-input", "Named as input", 1, 1, true, false, {}}));
  ASSERT_TRUE(s->target);
  EXPECT_EQ(s->target->id, "nb-target");
  EXPECT_EQ(s->target->included, 1);
  EXPECT_EQ(s->target->untouched, 1);

  std::vector<std::string> notes;
  for (const ScopeItem& item : s->items)
    if (item.source_type == "exploration_note") notes.push_back(item.tag + " " + item.id + (item.target ? " target" : ""));
  // Note tags count only included notes and run on across notebooks, so the held-back notes leave
  // no gap and the target's note comes last.
  EXPECT_EQ(notes, (std::vector<std::string>{"n1 by-hand", "n2 from-origin", "n3 input-note", "n4 target-note target"}));
  EXPECT_EQ(s->notes, 4);
  // Notes with the same reason are added up, as the 2 for the unticked notebook shows. With the
  // two single notes from nb-linked that makes the four left out.
  EXPECT_EQ(s->left_out, (std::vector<LeftOut>{
                             {"notebook notes", "you unticked their notebook", 2},
                             {"notebook notes", "they carry material from a context that is archived or deleted", 1},
                             {"notebook notes", "they carry material from a context not allowed for this run", 1},
                         }));
  // Neither context was named in the options. They get a standing because notes in a linked
  // notebook draw on them.
  EXPECT_EQ(standing_in(*s, waiting), Standing::NeedsAnswer);
  EXPECT_EQ(standing_in(*s, shelved), Standing::Unavailable);
  ASSERT_EQ(s->questions.size(), 1u);
  const ContextQuestion& q = s->questions[0];
  EXPECT_EQ(q.context_id, waiting);
  // False because the context was reached through a note and is not among the extra contexts.
  EXPECT_FALSE(q.chosen);
  EXPECT_EQ(q.items, 2u);  // the notebook's title and the one note
  ASSERT_EQ(q.notebooks.size(), 1u);
  EXPECT_EQ(q.notebooks[0].notes, 1);

  // Once the user allows it for this run, its note goes too.
  options.answers = {{waiting, ContextAnswer::AllowedOnce}};
  // Allowing the waiting context raises the included notes from 4 to 5 and drops its reason,
  // leaving the unticked and the archived entries.
  auto allowed = select(options);
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->notes, 5);
  EXPECT_EQ(allowed->left_out.size(), 2u);

  // An unknown input notebook refuses the whole selection and is not skipped or counted as left
  // out.
  auto unknown = select(ConversionOptions{.input_notebooks = {"nb-none"}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(), "not found: notebook nb-none");
}

// With AI off, a further context merely waits for an answer, but the origin refuses the selection
// outright, since there is no question that could allow it.
TEST_F(MaterialSelectionTest, TheOriginMustAllowTheDestination) {
  ASSERT_TRUE(set_context_ai_enabled(vault_, origin_, false));
  auto refused = select({});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::AiUnavailable);
}

// The same rows written in two orders into two vaults give the same selection.
TEST(MaterialSelectionOrder, TheSameVaultFilledInAnotherOrderGivesTheSameSelection) {
  // Builds a vault, selects from it and returns the result as text, so that two runs can be
  // compared as strings, order included.
  auto fill = [](const std::filesystem::path& folder, bool reversed) -> std::string {
    auto vault = open_vault(folder, "dev");
    EXPECT_TRUE(vault);
    sql::Connection& db = vault->shared->writer;
    // ctx-a and ctx-b share all their times, and so do nb-1 and nb-2, so times cannot put either
    // pair in order. Each pair is also inserted with the later id first.
    std::vector<std::string> steps = {
        "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('ctx-o', 'Origin', 1, 1, 1)",
        "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('ctx-b', 'B', 1, 1, 1)",
        "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('ctx-a', 'A', 1, 1, 1)",
        "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('ctx-o', 1, 1, 1)",
        "INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, "
        "network_confirmed, created_at, updated_at) VALUES ('g', 'ctx-o', 'conn-1', 'anthropic', "
        "'https://models.example', 'remote', 'remote', 1, 1, 1)",
        "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('e1', 'ctx-o', 'thought', "
        "'one', 5, 5)",
        "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('e2', 'ctx-o', 'question', "
        "'two', 6, 6)",
        "INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb-2', 'Second', 2, 2)",
        "INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb-1', 'First', 2, 2)",
        "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES "
        "('l1', 'nb-1', 'e1', 1, 1)",
        "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES "
        "('l2', 'nb-2', 'e2', 1, 1)",
        "INSERT INTO exploration_contexts(id, exploration_id, context_id, created_at, updated_at) VALUES "
        "('x1', 'nb-1', 'ctx-b', 1, 1)",
        "INSERT INTO exploration_contexts(id, exploration_id, context_id, created_at, updated_at) VALUES "
        "('x2', 'nb-1', 'ctx-a', 1, 1)",
        "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) VALUES "
        "('n1', 'nb-1', 'N', 'text', 0, 1, 1)",
    };
    // Rows that refer to others keep their order after what they refer to; the rest are reversed.
    if (reversed) {
      // Ranges are half open, so this swaps steps 1 and 2, the contexts B and A. The numbers are
      // positions in the list above and must move with it when a step is added.
      std::reverse(steps.begin() + 1, steps.begin() + 3);
      std::reverse(steps.begin() + 5, steps.begin() + 7);
      std::reverse(steps.begin() + 7, steps.begin() + 9);
      // Reverses all four link rows, steps 9 to 12; the note at step 13 stays last.
      std::reverse(steps.begin() + 9, steps.begin() + 13);
    }
    for (const std::string& step : steps) must_exec(db, step);
    auto s = select_material(*vault, "ctx-o", test_destination(), ConversionOptions{.context_id = "ctx-o"});
    EXPECT_TRUE(s) << s.error().display();
    Scope scope;
    scope.items = s->items;
    scope.units = s->units;
    scope.notebooks = s->notebooks;
    scope.left_out = s->left_out;
    for (const SelectedContext& c : s->contexts) scope.contexts.push_back({c.context_id, c.standing});
    // The text is complete before the vault is closed, so nothing returned depends on the open
    // connection.
    std::string text = *scope_to_json(scope) + json_context_questions(s->questions);
    close_vault(*vault->shared);
    return text;
  };
  testing::TempDir dir;
  std::string forward = fill(dir / "forward", false);
  // Equal texts alone would not show which order was used. This pins it: the origin first, then
  // ctx-a, although ctx-b was inserted before it.
  EXPECT_NE(forward.find(R"("contexts":[{"id":"ctx-o","standing":"converted"},{"id":"ctx-a")"), std::string::npos)
      << forward;
  EXPECT_EQ(forward, fill(dir / "reversed", true));
}

}  // namespace
}  // namespace mor
