/*
 * Runs validate_reply against a real test vault and compares the rows, titles, findings and change
 * log it leaves. A test adds thoughts, calls start to store a generation with its scope, then
 * validate, which stores the reply as a completed write request and drafts it in a write
 * transaction. The order matters: start copies the thoughts gathered so far into the scope, and
 * the readers look only at the latest generation. Several start and validate rounds can follow
 * each other in one test.
 */
#include "core/services/proposals/validate_reply.h"

#include <gtest/gtest.h>

#include "core/records/note_hash.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/conversion/generation.h"
#include "core/services/thoughts/insert_entry.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::sql_quote;

// What a written section came to, in a form a table can hold.
struct Row {
  std::string title;
  std::string body;
  std::string op;
  std::string target;  // empty: none
  bool included = true;
  std::string sources;   // the cited tags, comma-separated
  std::string findings;  // the kinds, comma-separated
  // Sections are compared whole, so an unexpected finding or target fails a test as surely as a
  // wrong title.
  bool operator==(const Row&) const = default;
};

// Lets a failed comparison print the rows readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.title << " | " << r.body << " | " << r.op << " " << r.target << " | " << r.included << " | "
             << r.sources << " | " << r.findings << "}";
}

// Covers only included sections without a target. A row that replaces a note or stands beside one
// has to be spelled out in full.
Row create(std::string title, std::string body, std::string sources, std::string findings = "") {
  return {std::move(title), std::move(body), "create", "", true, std::move(sources), std::move(findings)};
}

// A context with thoughts, a notebook "Shed plans" whose notes a conversion
// wrote (n1 "Timber", n2 "Base") or the user wrote (n3 "My list"), and the
// scope of a flat conversion carrying all of them with c1 for the context.
class ReplyToDraft : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    auto made = create_context(vault_, NewContext{"Garden shed"});
    // A fatal failure in SetUp keeps the test body from running, so no test starts with an empty
    // context_.
    ASSERT_TRUE(made) << made.error().display();
    context_ = made->id;
    must_exec(db(), "INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb', 'Shed plans', 1, 1)");
    note("n1-id", "Timber", "Larch lasts outdoors.", true);
    note("n2-id", "Base", "Gravel, 20 cm deep.", true);
    note("n3-id", "My list", "Screws and hinges.", false);
  }

  // With generated set, the stored hash matches the note's present text, which marks it as
  // unchanged since a conversion wrote it. Without it the hash is NULL, as for a note the user
  // wrote.
  void note(const std::string& id, const std::string& title, const std::string& body, bool generated) {
    must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at, "
                    "generated_hash) VALUES (" + sql_quote(id) + ", 'nb', " + sql_quote(title) + ", " + sql_quote(body) +
                        ", 0, 1, 1, " + (generated ? sql_quote(note_text_hash(title, body)) : "NULL") + ")");
  }

  // A thought of the context as a scope item, marked for coverage when asked.
  void thought(const std::string& tag, EntryKind kind, const std::string& body, bool coverage = false) {
    // The entry goes in through insert_entry, so the scope item below carries a real id and rev.
    auto entry = write_tx(vault_, [&](WriteTx& tx) {
      return insert_entry(tx, context_, std::nullopt, kind, body, "");
    });
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(entry) << entry.error().display();
    thoughts_.push_back(
        ScopeItem{tag, "entry", entry->id, entry->rev, {context_}, std::string(entry_kind_word(kind)), coverage, false});
  }

  // A conversion of the thoughts so far, for a new notebook or to update
  // "Shed plans"; each call starts another one.
  void start(bool update) {
    ++conversions_;
    // A fresh id for each call keeps the rows of earlier conversions out of what the helpers read.
    generation_ = "g" + std::to_string(conversions_);
    // Items from an earlier start are dropped; those in thoughts_ stay and are added again.
    scope_ = Scope{};
    scope_.context_id = context_;
    scope_.contexts = {{context_, Standing::Converted}};
    scope_.sources = {context_};
    // The context takes index 0, which the context unit's line refers to, so thoughts begin at
    // index 1.
    scope_.items.push_back(ScopeItem{"c1", "context", context_, 1, {context_}, "", false, false});
    scope_.context_unit.lines = {ItemLine{0, 0, false, false}};
    Unit thoughts;
    for (const ScopeItem& item : thoughts_) {
      // The index is taken before the push, so it names the item about to be added: the first
      // thought gets 1, the second 2.
      thoughts.lines.emplace_back(ItemLine{scope_.items.size(), 0, false, false});
      scope_.items.push_back(item);
    }
    scope_.units = {thoughts};
    if (update) {
      scope_.target = "nb";
      // The notebook becomes the second unit, after the thoughts. With one thought in the scope
      // its notes take item indexes 2, 3 and 4.
      Unit notebook;
      notebook.target = true;
      notebook.lines.emplace_back(NotebookLine{"nb", true, true});
      const std::pair<const char*, const char*> notes[] = {{"n1", "n1-id"}, {"n2", "n2-id"}, {"n3", "n3-id"}};
      for (const auto& [tag, id] : notes) {
        notebook.lines.emplace_back(ItemLine{scope_.items.size(), 0, false, false});
        // The last true marks the item as a target, without which a section naming its tag would
        // get unknown_note.
        scope_.items.push_back(ScopeItem{tag, "exploration_note", id, 1, {context_}, "", false, true});
      }
      scope_.units.push_back(std::move(notebook));
    }
    auto text = scope_to_json(scope_);
    ASSERT_TRUE(text);
    // A new notebook has no exploration_id yet, so it is stored as NULL. The times are 10, which
    // lets a test see that validation changed updated_at.
    must_exec(db(), "INSERT INTO exploration_generations(id, context_id, exploration_id, method, prompt_version, scope, "
                    "status, connection_id, provider, endpoint, reach, requested_model, created_at, updated_at) VALUES "
                    "(" + sql_quote(generation_) + ", " + sql_quote(context_) + ", " + (update ? "'nb'" : "NULL") +
                        ", 'ai:flat@1', 'convert@3', " + sql_quote(*text) +
                        ", 'running', 'conn-1', 'anthropic', 'https://models.example', 'remote', 'model-a', 10, 10)");
  }

  // The completed write request of a flat conversion, carrying every unit.
  void reply(const std::string& output) {
    // The members must list the units the scope really has: units 0 and 1 for an update, unit 0
    // alone for a new notebook.
    std::string units = scope_.units.size() == 2 ? "[0,1]" : "[0]";
    // The id is "w-" and the generation's id, the same text that validate passes on as the write
    // request.
    must_exec(db(), "INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, attempt, input_hash, "
                    "members, output, status, model, created_at, updated_at) VALUES (" +
                        sql_quote("w-" + generation_) + ", " + sql_quote(generation_) + ", 'write', 0, 0, 1, 'h', " +
                        sql_quote(R"({"units":)" + units + R"(,"chunks":[]})") + ", " + sql_quote(output) +
                        ", 'complete', 'model-a', 20, 20)");
  }

  Result<ReplyValidation> validate(const std::string& output) {
    reply(output);
    return write_tx(vault_, [&](WriteTx& tx) -> Result<ReplyValidation> {
      // The generation is loaded inside the transaction, so the scope under test is the one read
      // back from JSON and the rev is the stored one.
      MOR_ASSIGN(Generation generation, get_generation(tx.conn, generation_));
      return validate_reply(tx, generation, "w-" + generation_);
    });
  }

  std::vector<Row> rows() {
    std::vector<Row> out;
    int64_t n = sections();
    // Asking for positions 0 to n - 1 relies on sections being numbered without gaps.
    for (int64_t position = 0; position < n; ++position) {
      std::string where = " FROM exploration_note_proposals WHERE generation_id = " + sql_quote(generation_) +
                          " AND position = " + std::to_string(position);
      // With no elements group_concat gives NULL, and coalesce turns that into the empty string a
      // Row expects.
      out.push_back(Row{text("SELECT title" + where), text("SELECT body" + where), text("SELECT op" + where),
                        text("SELECT coalesce(target_note_id, '')" + where),
                        count("SELECT included" + where) == 1,
                        text("SELECT coalesce((SELECT group_concat(json_extract(value, '$.tag'), ',') FROM "
                             "json_each(sources)), '')" + where),
                        text("SELECT coalesce((SELECT group_concat(json_extract(value, '$.kind'), ',') FROM "
                             "json_each(findings)), '')" + where)});
    }
    return out;
  }
  int64_t sections() {
    return count("SELECT COUNT(*) FROM exploration_note_proposals WHERE generation_id = " + sql_quote(generation_));
  }
  // Both numbers count from zero: (2, 1) is the second finding of the third section.
  std::string section_message(int position, int finding) {
    return text("SELECT json_extract(findings, '$[" + std::to_string(finding) + "].message') FROM "
                "exploration_note_proposals WHERE generation_id = " + sql_quote(generation_) +
                " AND position = " + std::to_string(position));
  }
  // The conversion's own columns, joined by |.
  std::string draft(const std::string& columns) {
    return text("SELECT " + columns + " FROM exploration_generations WHERE id = " + sql_quote(generation_));
  }
  std::string draft_findings() { return draft("findings"); }
  std::string draft_title() { return draft("title"); }

  std::string context_;
  std::vector<ScopeItem> thoughts_;
  int conversions_ = 0;
  std::string generation_;
  Scope scope_;
};

TEST_F(ReplyToDraft, ANewNotebooksSectionsWithTheirSourcesAndFindings) {
  thought("t1", EntryKind::Decision, "Build it on a gravel base.");
  thought("t2", EntryKind::Fact, "The plot is 2.4 m by 1.8 m, bought in 2012.");
  start(false);
  // The words before the first heading become an Overview. {n4} and {N4} are read as note tags and
  // leave the title, while {x4} is not one and stays. The ## inside the fence opens no section.
  ASSERT_EQ(validate("# Shed [t1]\nWhy a shed at all [c1].\n"
                     "## Footing {n4}\nGravel base [t1; t2], 2.4 m wide.\n"
                     "## Plan {N4}\nIn 12 days [t2] for 300 euros [t1].\n"
                     "## Plan {x4} [t9]\nNot traced, and [t9] was never sent.\n"
                     "## \n```\n## still the fence\n```\n"
                     "## [c1]\nOnly a citation in the heading.\n"),
            ReplyValidation::Drafted);
  EXPECT_EQ(rows(), (std::vector<Row>{
                        create("Overview", "Why a shed at all.", "c1"),
                        create("Footing", "Gravel base, 2.4 m wide.", "t1,t2", "unknown_note"),
                        create("Plan", "In 12 days for 300 euros.", "t2,t1", "unknown_note,unsupported_figures"),
                        create("Plan {x4}", "Not traced, and was never sent.", "", "untraced"),
                        create("Section 4", "```\n## still the fence\n```", "", "untraced"),
                        create("Section 6", "Only a citation in the heading.", "c1"),
                    }));
  EXPECT_EQ(section_message(1, 0),
            "It named a note that is not in the notebook being updated, so it is proposed as a new note.");
  // Only 300 is reported: 12 is not, as the digits stand in t2's 2012.
  EXPECT_EQ(section_message(2, 1), "Check these figures; they are not in the cited notes: 300");
  EXPECT_EQ(draft_title(), "Shed");
  // The two are the same unsent tag, [t9], cited once in a heading and once in the text below it.
  EXPECT_EQ(draft_findings(),
            R"([{"kind":"dropped_tags","message":"2 citation(s) named notes that were not sent and were removed."}])");
  // Sections of a new notebook belong to no notebook yet.
  EXPECT_EQ(text("SELECT group_concat(exploration_id IS NULL) FROM exploration_note_proposals"), "1,1,1,1,1,1");
}

TEST_F(ReplyToDraft, TheDraftGoesToReviewWithOneChange) {
  start(false);
  // Counted after the setup, so the difference is what validation alone logged.
  int64_t changes = count("SELECT COUNT(*) FROM change_log");
  ASSERT_EQ(validate("## Only\ntext"), ReplyValidation::Drafted);
  // The rev goes from 1 to 2, and 50000 is the transaction's time in place of the 10 stored by
  // start.
  EXPECT_EQ(draft("status || '|' || rev || '|' || updated_at"),
            "review|2|50000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log") - changes, 1);
  // The logged rev must equal the one now stored in the generation.
  EXPECT_EQ(text("SELECT entity_type || '|' || entity_id || '|' || op || '|' || rev FROM change_log "
                 "ORDER BY seq DESC LIMIT 1"),
            "generation|" + generation_ + "|put|2");
  EXPECT_EQ(draft_title(), "Garden shed") << "no title in the reply: the context's";
  EXPECT_EQ(draft_findings(), "[]");
  EXPECT_EQ(text("SELECT status || '|' || created_at || '|' || updated_at FROM exploration_note_proposals"),
            "pending|50000|50000");
}

TEST_F(ReplyToDraft, AFailedStatementLeavesNothingOfTheDraft) {
  start(false);
  // The trigger lets position 0 through and refuses position 1, so one section has already been
  // inserted when the failure comes.
  must_exec(db(), "CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON exploration_note_proposals "
                  "WHEN NEW.position = 1 BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
  int64_t changes = count("SELECT COUNT(*) FROM change_log");
  auto done = validate("## One\na\n## Two\nb");
  ASSERT_FALSE(done);
  // The database error reaches the caller with its kind and text intact.
  EXPECT_EQ(done.error().kind(), ErrorKind::Db);
  EXPECT_NE(done.error().text().find("injected failure"), std::string::npos) << done.error().text();
  // The first section is gone too, because the failed result rolls the whole transaction back.
  EXPECT_EQ(count("SELECT COUNT(*) FROM exploration_note_proposals"), 0);
  // The generation is still running at its old rev, so validation left no trace on it.
  EXPECT_EQ(draft("status || '|' || rev"), "running|1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log"), changes);
}

TEST_F(ReplyToDraft, RepliesWithoutSections) {
  struct Case {
    const char* what;
    bool update;
    std::string reply;
    ReplyValidation outcome;
    std::string findings;
  };
  const std::string no_changes =
      R"([{"kind":"no_changes","message":"The model proposed no change to the notebook. Discard this to close it."}])";
  // Without a heading a new notebook has nothing to draft, and neither does an update, but the
  // update still goes to review so the user can see that no change was proposed. In the third case
  // neither tag was sent: n2 is in the scope only for an update. In the last, the extra white
  // space is trimmed, so the text equals note n1.
  const Case cases[] = {
      {"a new notebook of only a title", false, "# Just a title\n", ReplyValidation::NoNotebookText, ""},
      {"a new notebook of nothing", false, "", ReplyValidation::NoNotebookText, ""},
      {"a new notebook of only dropped citations", false, "[t7] [n2]", ReplyValidation::NoNotebookText, ""},
      {"an update of only a title", true, "# Just a title\n", ReplyValidation::Drafted, no_changes},
      {"an update's preamble without ## Overview", true, "Some words first.", ReplyValidation::Drafted, no_changes},
      {"an update that changes nothing", true, "## Timber {n1}\n\n  Larch lasts outdoors.  \n",
       ReplyValidation::Drafted, no_changes},
  };
  for (const Case& c : cases) {
    // Each case gets its own generation, so the zero sections below are counted for that case
    // alone.
    start(c.update);
    auto done = validate(c.reply);
    ASSERT_TRUE(done) << c.what << ": " << done.error().display();
    EXPECT_EQ(*done, c.outcome) << c.what;
    EXPECT_EQ(sections(), 0) << c.what;
    if (c.outcome == ReplyValidation::NoNotebookText) {
      // Neither the status nor the rev has moved.
      EXPECT_EQ(draft("status || '|' || rev"), "running|1") << c.what;
    } else {
      // The title is the notebook's own even when the reply offered "Just a title".
      EXPECT_EQ(draft("status || '|' || title"), "review|Shed plans") << c.what;
      EXPECT_EQ(draft_findings(), c.findings) << c.what;
    }
  }
}

TEST_F(ReplyToDraft, TheOverviewOfAnUpdate) {
  struct Case {
    std::string reply;
    std::vector<std::string> titles;
  };
  // Words before the first heading are dropped from an update unless the reply holds "## Overview"
  // somewhere. In the second case it stands in the middle of a line, and that is enough to keep
  // them. In the third it is a heading like the others.
  const Case cases[] = {
      {"Words first.\n## Base {n2}\nGravel.", {"Base"}},
      {"Words first.\n## Base {n2}\nGravel, see ## Overview.", {"Overview", "Base"}},
      {"## Overview\nA summary.\n## Base {n2}\nGravel.", {"Overview", "Base"}},
  };
  for (const Case& c : cases) {
    // The notebook's notes are not changed by a draft, so each case meets the same n2.
    start(true);
    ASSERT_TRUE(validate(c.reply));
    std::vector<std::string> titles;
    for (const Row& row : rows()) titles.push_back(row.title);
    EXPECT_EQ(titles, c.titles) << c.reply;
  }
}

TEST_F(ReplyToDraft, AnUpdateDecidedAgainstTheNotesItNames) {
  thought("t1", EntryKind::Decision, "Use larch for the walls.");
  start(true);
  // The sections are decided in reply order. The first equals n1 and is skipped, which leaves n1
  // free for the second to replace; the third then finds it taken and becomes a new note without a
  // finding.
  ASSERT_EQ(validate("# Ignored title\n"
                     "## Timber {n1}\nLarch lasts outdoors.\n"          // unchanged: not written
                     "## Timber again {n1}\nLarch, treated [t1].\n"     // replaces n1
                     "## Timber once more {n1}\nOak [t1].\n"            // n1 is taken: a new note
                     "## My list {n3}\nScrews, hinges and a lock [t1].\n"  // the user's note: beside it
                     "## Elsewhere {n9}\nA note of no notebook [t1].\n"
                     "## Plain\nNo citation.\n"),
            ReplyValidation::Drafted);
  // Five rows for six sections. Only the section beside the user's note is a create with a target,
  // as it keeps n3's id to show which note it stands next to.
  EXPECT_EQ(rows(), (std::vector<Row>{
                        {"Timber again", "Larch, treated.", "replace", "n1-id", true, "t1", ""},
                        create("Timber once more", "Oak.", "t1"),
                        {"My list", "Screws, hinges and a lock.", "create", "n3-id", true, "t1", "beside_your_note"},
                        create("Elsewhere", "A note of no notebook.", "t1", "unknown_note"),
                        create("Plain", "No citation.", "", "untraced"),
                    }));
  // Position 0 is "Timber again", since the skipped section took no position. Its base is the rev
  // and hash of the note as it was, so a later change to the note can be noticed.
  EXPECT_EQ(text("SELECT base_rev || '|' || base_hash || '|' || exploration_id FROM exploration_note_proposals "
                 "WHERE position = 0"),
            "1|" + note_text_hash("Timber", "Larch lasts outdoors.") + "|nb");
  // A base belongs to a replacement only, so even the section that points at n3 has none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM exploration_note_proposals WHERE op = 'create' AND "
                  "(base_rev IS NOT NULL OR base_hash IS NOT NULL)"),
            0);
  // "Ignored title" is not used: an update keeps the stored title.
  EXPECT_EQ(draft_title(), "Shed plans");
  EXPECT_EQ(draft_findings(), "[]");
}

TEST_F(ReplyToDraft, UncitedDecisionsFactsAndQuestions) {
  // Six thoughts are marked for coverage and one is not. Citing t6 takes it off the list, which
  // leaves five.
  thought("t1", EntryKind::Decision, "Build it on a gravel base.", true);
  // The leading line break and spaces are there to show that they don't appear in the quoted
  // excerpt.
  thought("t2", EntryKind::Fact, "\n  The supplier closes for two weeks in April, every year, so order before then.",
          true);
  thought("t3", EntryKind::Question, "Which wood should we use?", true);
  thought("t4", EntryKind::Decision, "Paint it green.", true);
  thought("t5", EntryKind::Fact, "Timber costs \"rose\" again.", true);
  thought("t6", EntryKind::Question, "Cited, so not listed?", true);
  thought("t7", EntryKind::Thought, "Not marked, so never listed.");
  start(false);
  ASSERT_TRUE(validate("## Only one\nText [t6] [t7]."));
  // Four of the five are quoted in scope order and the fifth is only counted as "1 more". The
  // supplier's text is cut after 60 characters and ends in an ellipsis.
  EXPECT_EQ(draft_findings(),
            "[{\"kind\":\"not_reflected\",\"message\":\"5 decision(s), fact(s) or open question(s) are not cited "
            "anywhere: \u201cBuild it on a gravel base.\u201d, \u201cThe supplier closes for two weeks in April, every "
            "year, so o\u2026\u201d, \u201cWhich wood should we use?\u201d, \u201cPaint it green.\u201d and 1 more.\"}]");
}

TEST_F(ReplyToDraft, FiguresAreLookedForInTheCitedSourcesAsSent) {
  thought("t1", EntryKind::Fact, "Founded in 2012 with 11 members.");
  start(false);
  // The source holds 2012 and 11. The 12 is let through because its digits stand inside 2012,
  // while 21 to 29 are nowhere in it.
  ASSERT_TRUE(validate("## Figures\nSince 12, 11 of us [t1]: 21 22 23 24 25 26 27 28 29 and 2012.\n"
                       "## All found\nIn 2012 [t1] and [c1].\n"));
  // Nine figures are unsupported but the message stops at eight, so 29 is left out.
  EXPECT_EQ(section_message(0, 0), "Check these figures; they are not in the cited notes: 21, 22, 23, 24, 25, 26, 27, 28");
  // The 2012 is found in t1, and citing the context beside it adds no finding.
  EXPECT_EQ(rows()[1].findings, "");
}

}  // namespace
}  // namespace mor
