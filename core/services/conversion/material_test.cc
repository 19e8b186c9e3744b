/*
 * Collects contexts of a test vault into a Material and compares the outcome with exact texts,
 * counters and left-out lists. Entries are written through the thought operations or plain SQL,
 * gathered, and then rendered from the same database, so gathering and rendering are checked
 * together. Time comes from a clock the fixture sets, which fixes order and days. The last two
 * tests build their items by hand and look at the renderer alone: its length caps and its refusal
 * of sources that are gone.
 */
#include "core/services/conversion/material.h"

#include <gtest/gtest.h>

#include "core/services/contexts/context_operations.h"
#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/conversion/render.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::sql_quote;

constexpr int64_t kMarch4 = 1741082400000;  // 2025-03-04 10:00 UTC
constexpr int64_t kMarch5 = kMarch4 + 86'400'000;

// Adds helpers for filling the vault. Each test gets a fresh fixture, so the clock and the
// reference count start over.
class ConversionMaterial : public testing::ConversionTestVault {
 protected:
  std::string add(const std::string& context_id, EntryKind kind, const std::string& body,
                  std::optional<std::string> parent = std::nullopt, std::optional<std::string> rationale = {}) {
    // A tick of 1 ms per entry gives each its own time, so entries are read back in the order they
    // were added, and on one day unless a test moves the clock.
    vault_.shared->clock_override = ++clock_;
    auto made = add_entry(vault_, NewEntry{context_id, std::move(parent), kind, body, std::move(rationale)});
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void; after a failed add
    // the test goes on with an empty id.
    EXPECT_TRUE(made) << made.error().display();
    return made ? made->id : "";
  }
  void text_reference(const std::string& context_id, const std::string& kind, const std::string& title,
                      const std::string& locator, const std::string& note) {
    must_exec(db(), "INSERT INTO refs(id, context_id, kind, title, locator, note, created_at, updated_at) VALUES (" +
                        sql_quote("ref-" + std::to_string(++refs_)) + ", " + sql_quote(context_id) + ", " +
                        sql_quote(kind) + ", " + sql_quote(title) + ", " + sql_quote(locator) + ", " +
                        sql_quote(note) + ", " + std::to_string(++clock_) + ", 1)");
  }
  // Each unit of the material as text.
  std::vector<std::string> rendered(const Material& m, uint64_t cap = 100000) {
    std::vector<std::string> texts;
    for (const Unit& unit : m.units) {
      auto text = render_context_unit(db(), m.items, unit.lines, cap);
      EXPECT_TRUE(text) << text.error().display();
      // A unit that fails still takes its place, as empty text, so later units keep their
      // positions in the comparison.
      texts.push_back(text ? *text : "");
    }
    return texts;
  }

  int64_t clock_ = kMarch4;
  int refs_ = 0;
};

TEST_F(ConversionMaterial, TheGardenShedRendersByteForByte) {
  std::string shed = context("Garden shed");
  ASSERT_TRUE(autosave_context(vault_, shed,
                               ContextPatch{.description = "A small shed behind the house.",
                                            .next_action = "Order the timber."},
                               true));
  std::string question = add(shed, EntryKind::Question, "Which wood should we use?");
  vault_.shared->clock_override = ++clock_;
  ASSERT_TRUE(answer_question(vault_, question, "Larch: it lasts outdoors without treatment."));
  ++clock_;
  add(shed, EntryKind::Observation, "The old shed was pine and it rotted.", question);
  clock_ = kMarch5;
  std::string order =
      add(shed, EntryKind::Action, "Order the timber", std::nullopt, "The supplier closes for two weeks in April.");
  ASSERT_TRUE(mark_entry_in_progress(vault_, order, true));
  add(shed, EntryKind::Decision, "Build it on a gravel base.");
  text_reference(shed, "text", "Measurements", "2.4 m by 1.8 m", "Check the slope first.");

  Material m;
  // Takes position 0, so t1 sits at position 1: lines point to items by position, and the
  // collector must go on from what the list already holds.
  m.items.push_back({"c1", "context", shed, 2, {shed}, "", false, false});
  auto branches = collect_context_material(db(), m, shed);
  ASSERT_TRUE(branches) << branches.error().display();

  auto context_text = render_context_unit(db(), m.items, std::vector<Line>{ItemLine{0, 0, false, false}}, 100000);
  ASSERT_TRUE(context_text) << context_text.error().display();
  EXPECT_EQ(*context_text,
            "[c1] Context “Garden shed”\nDescription: A small shed behind the house.\nNext action: Order the timber.");
  // The observation stands beside the answer, in time order, because its parent is the question.
  // Answers and thoughts run together from t1 to t5, while the reference starts its own run at r1.
  EXPECT_EQ(rendered(m), (std::vector<std::string>{
                             "### 2025-03-04\n"
                             "- [t1] Question (answered): Which wood should we use?\n"
                             "  - [t2] Answer: Larch: it lasts outdoors without treatment.\n"
                             "  - [t3] Observation: The old shed was pine and it rotted.",
                             "### 2025-03-05\n"
                             "- [t4] Task (in progress): Order the timber\n"
                             "  Why: The supplier closes for two weeks in April.",
                             "- [t5] Decision: Build it on a gravel base.",
                             "### References\n"
                             "- [r1] Reference: Measurements 2.4 m by 1.8 m\n"
                             "  Note: Check the slope first.",
                         }));
  EXPECT_EQ(m.thoughts, 4);
  EXPECT_EQ(m.answers, 1);
  EXPECT_EQ(m.references, 1);
  std::vector<bool> coverage;
  for (const ScopeItem& item : m.items) coverage.push_back(item.coverage);
  // In item order: the context, t1 to t5, then r1. Only the decision t5 is marked; the question is
  // already answered, t2 is an answer, and t3 and t4 are of kinds that are never marked.
  EXPECT_EQ(coverage, (std::vector<bool>{false, false, false, false, false, true, false}));
  std::vector<std::optional<std::string>> days;
  for (const Unit& unit : m.units) days.push_back(unit.day);
  EXPECT_EQ(days, (std::vector<std::optional<std::string>>{"2025-03-04", "2025-03-05", "2025-03-05", std::nullopt}));
  ASSERT_EQ(branches->size(), 3u);
  EXPECT_EQ((*branches)[0].beneath, 2);
  EXPECT_EQ((*branches)[0].label, "Which wood should we use?");
  EXPECT_EQ((*branches)[1].beneath, 0);
  EXPECT_EQ((*branches)[2].kind, EntryKind::Decision);
  EXPECT_TRUE(m.left_out.empty());
}

TEST_F(ConversionMaterial, ThoughtsArePlacedAndLeftOutAsTheirLinksAndChoicesSay) {
  std::string ctx = context("Shed");
  std::string other = context("Elsewhere");
  std::string q1 = add(ctx, EntryKind::Question, "First question");
  std::string q2 = add(ctx, EntryKind::Question, "Second question");
  // This child of q2 goes on to answer q1 and then q2. The older link must win over the later one
  // and over the parent, so the thought appears once, beneath q1, and q2 stays bare.
  std::string both = add(ctx, EntryKind::Thought, "Answers both, child of q2", q2);
  vault_.shared->clock_override = ++clock_;
  ASSERT_TRUE(add_link(vault_, NewLink{EntityType::Entry, both, EntityType::Entry, q1, Relation::Answers}));
  vault_.shared->clock_override = ++clock_;
  ASSERT_TRUE(add_link(vault_, NewLink{EntityType::Entry, both, EntityType::Entry, q2, Relation::Answers}));
  std::string gone_parent = add(ctx, EntryKind::Thought, "Parent that is deleted");
  add(ctx, EntryKind::Fact, "Orphan of a deleted parent", gone_parent);
  // Plain SQL changes this one row alone, so the fact keeps its parent id and tests the case of a
  // parent that is no longer live.
  must_exec(db(), "UPDATE entries SET deleted_at = 5 WHERE id = " + sql_quote(gone_parent));
  std::string moving = add(ctx, EntryKind::Thought, "Moves away");
  ASSERT_TRUE(move_entry(vault_, moving, other));
  // The reason is only white space and must give no Why line. The body keeps its second line: two
  // spaces and a tab, printed behind the two spaces of the indent.
  add(ctx, EntryKind::Thought, "Why only\n  \t", std::nullopt, "   \n ");
  text_reference(ctx, "url", "", "https://timber.example/larch", "");
  must_exec(db(), "INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at) VALUES "
                  "('file-1', " + sql_quote(ctx) + ", 'file', 'plan.pdf', '/x/plan.pdf', 99999999999999, 1)");

  Material whole;
  auto branches = collect_context_material(db(), whole, ctx);
  ASSERT_TRUE(branches) << branches.error().display();
  EXPECT_EQ(rendered(whole), (std::vector<std::string>{
                                 "### 2025-03-04\n"
                                 "- [t1] Question (open): First question\n"
                                 "  - [t2] Answer: Answers both, child of q2",
                                 "- [t3] Question (open): Second question",
                                 "- [t4] Fact: Orphan of a deleted parent",
                                 "- [t5] Thought: Why only\n    \t",
                                 "### References\n- [r1] Link:  \u2014 https://timber.example/larch",
                             }));
  EXPECT_EQ(whole.left_out, (std::vector<LeftOut>{
                                {"thoughts", "moved to another context (the copy there belongs to that context)", 1},
                                {"files and attachments", "files are never sent", 1},
                            }));
  // These are q1, q2, the fact and the last thought. `both` is nested, and the deleted and moved
  // thoughts are not read.
  EXPECT_EQ(branches->size(), 4u);

  // A choice that names no top-level thought here leaves the context whole.
  BranchChoice elsewhere{both, "no-such-thought"};
  // `both` does belong to this context, but beneath q1, so naming it does not switch the choice
  // on.
  Material unchosen;
  ASSERT_TRUE(collect_context_material(db(), unchosen, ctx, &elsewhere));
  EXPECT_EQ(rendered(unchosen), rendered(whole));

  BranchChoice second{q2};
  Material chosen;
  auto summaries = collect_context_material(db(), chosen, ctx, &second);
  ASSERT_TRUE(summaries);
  EXPECT_EQ(summaries->size(), 4u);
  // Numbers count placed thoughts only, so q2, which was t3 above, is t1 here, and it takes the
  // day heading that q1 had.
  EXPECT_EQ(rendered(chosen), (std::vector<std::string>{"### 2025-03-04\n- [t1] Question (open): Second question"}));
  // The 4 is q1 with its answer (1 + 1), the fact and the last thought. Entries stand in the order
  // of collecting: moved, unchosen, files, other references.
  EXPECT_EQ(chosen.left_out, (std::vector<LeftOut>{
                                 {"thoughts", "moved to another context (the copy there belongs to that context)", 1},
                                 {"thoughts", "outside the branches you chose", 4},
                                 {"files and attachments", "files are never sent", 1},
                                 {"links and text references", "only the branches you chose are used", 1},
                             }));
}

TEST_F(ConversionMaterial, TheDayHeadingCarriesOverToTheNextContextOfTheSameMaterial) {
  std::string first = context("First");
  std::string second = context("Second");
  add(first, EntryKind::Thought, "Morning");
  add(second, EntryKind::Thought, "Same day");
  // One Material serves both contexts; with a second one the numbers would start again at t1 and
  // the heading would be repeated.
  Material m;
  ASSERT_TRUE(collect_context_material(db(), m, first));
  ASSERT_TRUE(collect_context_material(db(), m, second));
  EXPECT_EQ(rendered(m), (std::vector<std::string>{"### 2025-03-04\n- [t1] Thought: Morning", "- [t2] Thought: Same day"}));
}

TEST_F(ConversionMaterial, EachCapCutsOnlyTextLongerThanItself) {
  std::string ctx = context("Caps");
  const std::string ten = "abcdéfghij";  // ten characters, eleven bytes
  // Stays whole at a cap of 10 only if the cap counts characters, not bytes.
  std::string exact = add(ctx, EntryKind::Thought, ten, std::nullopt, ten);
  std::string over = add(ctx, EntryKind::Thought, ten + "k", std::nullopt, ten + "k");
  std::string long_line(201, 'x');
  std::string continued = add(ctx, EntryKind::Thought, long_line + "\nsecond line", std::nullopt, "a reason");
  auto item = [&](const std::string& id) { return ScopeItem{"t1", "entry", id, 1, {ctx}, "thought", false, false}; };
  EXPECT_EQ(*render_source_item(db(), item(exact), 10), "- [t1] Thought: " + ten + "\n  Why: " + ten);
  EXPECT_EQ(*render_source_item(db(), item(over), 10),
            "- [t1] Thought: " + ten + "… [cut short]\n  Why: " + ten + "… [cut short]");
  std::vector<ScopeItem> items{item(continued)};
  // A continued copy shows only the start of its first line: 200 of the 201 characters even under
  // kNoCap, with neither the second line nor the reason.
  EXPECT_EQ(*render_unit(db(), items, ItemLine{0, 1, false, true}, kNoCap),
            "  - [t1] (continued) Thought: " + long_line.substr(0, 200) + "… [cut short]");
  // The cap applies to body and reason separately, so each keeps its first 5 characters. The
  // answer flag sets the label, and depth 1 indents by two spaces.
  EXPECT_EQ(*render_unit(db(), items, ItemLine{0, 1, true, false}, 5), "  - [t1] Answer: xxxxx… [cut short]\n    Why: a rea… [cut short]");
  // The list holds one item, so position 1 is just past its end and must give an error.
  auto beyond = render_unit(db(), items, ItemLine{1, 0, false, false}, kNoCap);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().display(), "invalid input: a conversion names an item it does not have");
}

TEST_F(ConversionMaterial, ASourceThatIsGoneRendersAsChanged) {
  std::string ctx = context("Gone");
  std::string deleted = add(ctx, EntryKind::Thought, "deleted");
  must_exec(db(), "UPDATE entries SET deleted_at = 5 WHERE id = " + sql_quote(deleted));
  must_exec(db(), "INSERT INTO explorations(id, title, created_at, updated_at, deleted_at) VALUES ('nb-gone', 'Old', 1, 1, 2)");
  // The note itself is not deleted; it counts as gone because its notebook is.
  must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) VALUES "
                  "('note-of-gone', 'nb-gone', 'T', 'B', 0, 1, 1)");
  const ScopeItem gone[] = {
      {"t1", "entry", deleted, 1, {ctx}, "thought", false, false},
      {"t2", "entry", "never-was", 1, {ctx}, "thought", false, false},
      {"n1", "exploration_note", "note-of-gone", 1, {}, "", false, false},
      {"r1", "ref", "never-was", 1, {ctx}, "text", false, false},
      {"c1", "context", "never-was", 1, {}, "", false, false},
  };
  for (const ScopeItem& item : gone) {
    auto text = render_source_item(db(), item, kNoCap);
    ASSERT_FALSE(text) << item.tag;
    EXPECT_EQ(text.error().kind(), ErrorKind::Conflict) << item.tag;
    EXPECT_EQ(text.error().text(), "source_changed") << item.tag;
  }
  std::vector<ScopeItem> none;
  // With the title flag off, the line renders even though the notebook is deleted; with it on, the
  // same conflict as above comes back. Neither line names an item, so an empty list will do.
  EXPECT_EQ(*render_unit(db(), none, NotebookLine{"nb-gone", false, true}, kNoCap),
            "### The notebook being updated (its title is not included)");
  EXPECT_EQ(render_unit(db(), none, NotebookLine{"nb-gone", true, false}, kNoCap).error().text(), "source_changed");
}

}  // namespace
}  // namespace mor
