/*
 * Takes notebooks through creation, renaming, deletion, filing in Knowledge and reading, and
 * checks what each step leaves behind. A test calls the public operation, then compares the stored
 * rows, the change log and the event batches collected in batches_, so a write that skips one of
 * them fails. Refusals are compared as whole texts, together with proof that nothing was written.
 * Time stands at kNow until at() moves it, which is how the tests tell a fresh updated_at from an
 * old one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/services/notebooks/notebook_test.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::refusal;

// The whole refusal text, kind prefix included, since refusal() is compared with it for equality.
constexpr std::string_view kDeletedText =
    "invalid input: this notebook was deleted: restore it from Recently deleted";

class CreatingNotebooks : public testing::NotebookTest {};

TEST_F(CreatingNotebooks, ABlankNotebookIsInKnowledgeWithOneEmptyNote) {
  auto id = create_notebook(vault_, std::nullopt);
  ASSERT_TRUE(id) << id.error().display();
  const std::string where = " FROM explorations WHERE id = '" + *id + "'";
  // In SQLite, || with a NULL operand gives NULL, so a column left unset would spoil the whole
  // string and fail the comparison.
  EXPECT_EQ(text("SELECT title || '|' || destination || '|' || rev || '|' || created_at || '|' || updated_at || '|' "
                 "|| origin_kind" + where),
            "Untitled notebook|knowledge|1|50000|50000|user");

  auto detail = get_notebook(vault_, *id);
  ASSERT_TRUE(detail) << detail.error().display();
  ASSERT_EQ(detail->notes.size(), 1u);
  const Note& first = detail->notes[0];
  EXPECT_EQ(first.title, "");
  EXPECT_EQ(first.body, "");
  EXPECT_EQ(first.parent_id, std::nullopt);
  EXPECT_EQ(first.position, 0);
  EXPECT_EQ(first.rev, 1);
  EXPECT_TRUE(detail->thoughts.empty());
  // The first note gets a revision as soon as it is made: rev 1 with an empty title and an empty
  // body reads "1||".
  EXPECT_EQ(text("SELECT rev || '|' || title || '|' || body FROM exploration_note_revisions WHERE note_id = '" +
                 first.id + "'"),
            "1||");
  // Order matters here: the notebook is logged before the note that belongs to it.
  EXPECT_EQ(change_log(), "exploration put 1, exploration_note put 1");

  // Both rows are announced in a single batch, notebook first, so a listener hears of the creation
  // once and can place the note.
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].events.size(), 2u);
  EXPECT_EQ(batches_[0].events[0].entity, ChangeEntity::Exploration);
  EXPECT_EQ(batches_[0].events[0].op, ChangeOp::Created);
  EXPECT_EQ(batches_[0].events[1].entity, ChangeEntity::ExplorationNote);
  EXPECT_EQ(batches_[0].events[1].id, first.id);
}

TEST_F(CreatingNotebooks, ANotebookFromAThoughtTakesItsTitleAndIsLinkedToIt) {
  struct Case {
    std::string thought;
    std::string title;
  };
  // A thought of an archived or deleted context still gives a notebook.
  for (const Case& c : {Case{"e1", "Why does it drift?"}, Case{"e-old", "Shelved decision"},
                        Case{"e-orphan", "In a deleted context"}}) {
    // Only the thought itself has to be live. The state of its context plays no part, and the
    // notebook still starts with one note and goes into Knowledge.
    auto id = create_notebook(vault_, c.thought);
    ASSERT_TRUE(id) << c.thought << ": " << id.error().display();
    auto detail = get_notebook(vault_, *id);
    ASSERT_TRUE(detail) << detail.error().display();
    EXPECT_EQ(detail->title, c.title);
    EXPECT_EQ(detail->notes.size(), 1u);
    ASSERT_EQ(detail->thoughts.size(), 1u) << c.thought;
    EXPECT_EQ(detail->thoughts[0].id, c.thought);
    EXPECT_EQ(text("SELECT destination FROM explorations WHERE id = '" + *id + "'"), "knowledge");
  }
  // The first three log rows belong to the first case, e1. They show the order inside one
  // creation: notebook, note, then link.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || op || ' ' || rev, ', ') FROM "
                 "(SELECT * FROM change_log ORDER BY seq LIMIT 3)"),
            "exploration put 1, exploration_note put 1, exploration_link put 1");
  EXPECT_EQ(batches_.size(), 3u);
}

// A deleted thought gets the same "not found" as an unknown id. The thought is named in the
// refusal as an entry, not as a notebook.
TEST_F(CreatingNotebooks, AMissingOrDeletedThoughtMakesNothing) {
  EXPECT_EQ(refusal(create_notebook(vault_, "nope")), "not found: entry nope");
  EXPECT_EQ(refusal(create_notebook(vault_, "e-del")), "not found: entry e-del");
  EXPECT_EQ(written_rows(), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(CreatingNotebooks, AFailedLinkKeepsNeitherTheNotebookNorItsFirstNote) {
  // The link is the last of the three rows to be written, so making its insert fail shows that the
  // two earlier inserts are rolled back. A temp trigger is seen only by the connection that made
  // it, so this needs create_notebook to write through db().
  must_exec(db(), "CREATE TEMP TRIGGER refuse_links BEFORE INSERT ON exploration_thought_links "
                  "BEGIN SELECT RAISE(ABORT, 'links are refused here'); END");
  auto id = create_notebook(vault_, "e1");
  ASSERT_FALSE(id);
  // The failure keeps its database kind and SQLite's own message, so the trigger is known to be
  // the cause and not some earlier check.
  EXPECT_EQ(id.error().kind(), ErrorKind::Db);
  EXPECT_NE(id.error().display().find("links are refused here"), std::string::npos);
  EXPECT_EQ(written_rows(), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(CreatingNotebooks, TheWriterIsStampedOnEveryRowItMakes) {
  auto id = create_notebook(assistant(), "e1");
  ASSERT_TRUE(id) << id.error().display();
  // DISTINCT folds equal writers into one, so a row with a different writer would add a second
  // value after a comma and fail.
  for (std::string table : {"explorations", "exploration_notes", "exploration_thought_links"})
    EXPECT_EQ(text("SELECT group_concat(DISTINCT origin_kind || ':' || origin_identity) FROM " + table),
              "assistant:Quillmate")
        << table;
  // No DISTINCT here: the text matches only if there is exactly one revision row. A revision also
  // stores the device that wrote it.
  EXPECT_EQ(text("SELECT actor_kind || ':' || actor_identity || ':' || device_id FROM exploration_note_revisions"),
            "assistant:Quillmate:dev");
  EXPECT_EQ(text("SELECT group_concat(DISTINCT actor_kind) FROM change_log"), "assistant");
}

class RenamingNotebooks : public testing::NotebookTest {};

TEST_F(RenamingNotebooks, TypedTitlesAreStoredNormalised) {
  // Each "é" takes two bytes in UTF-8, so 250 of them are 500 bytes. A cut at 200 bytes would
  // leave 100 characters where 200 are expected.
  std::string e_acute;
  for (int i = 0; i < 250; ++i) e_acute += "\u00e9";
  std::string e_acute_200;
  for (int i = 0; i < 200; ++i) e_acute_200 += "\u00e9";
  struct Case {
    std::string typed;
    std::string stored;
  };
  // Line breaks and the blanks around them become one space, while a run of spaces within a line
  // stays. Outer white space goes, Unicode blanks included, and an empty result becomes "Untitled
  // notebook". In the last case 199 + 2 = 201 characters are cut to 200, which drops the "y" and
  // leaves the space before it.
  const Case cases[] = {
      {"  Reading  \n\n\r  list  ", "Reading list"},
      {"three   spaces", "three   spaces"},
      {"\n\r\n", "Untitled notebook"},
      {" \t\u3000 ", "Untitled notebook"},
      {"\u2003Wide\u00a0", "Wide"},
      {std::string(250, 'a'), std::string(200, 'a')},
      {e_acute, e_acute_200},  // characters, not bytes
      {std::string(199, 'x') + " y", std::string(199, 'x') + " "},  // the cut is not trimmed again
  };
  const std::string id = blank_notebook();
  int64_t rev = 1;
  for (const Case& c : cases) {
    // Start from another title each time, so every case is a real change.
    ASSERT_TRUE(rename_notebook(vault_, id, "Between cases", std::nullopt));
    // Two renames per case raise rev by two: after the first case it is 3, after the eighth 17. A
    // rename that wrote nothing would put this count out of step.
    ++rev;
    auto detail = rename_notebook(vault_, id, c.typed, std::nullopt);
    ASSERT_TRUE(detail) << detail.error().display();
    ++rev;
    EXPECT_EQ(detail->title, c.stored) << c.typed;
    EXPECT_EQ(detail->rev, rev);
    EXPECT_EQ(text("SELECT title FROM explorations WHERE id = '" + id + "'"), c.stored);
  }
}

TEST_F(RenamingNotebooks, TheCurrentNameWritesNothingAndNeverConflicts) {
  const std::string id = blank_notebook();
  // Expects rev 1, which is right at this point, and leaves the notebook at rev 2. From here on an
  // expected rev of 1 is stale.
  ASSERT_TRUE(rename_notebook(vault_, id, "Birds", 1));
  const std::string log = change_log();
  const size_t batches = batches_.size();

  auto same = rename_notebook(vault_, id, "  Birds\n", 1);  // normalises to the stored title; rev 1 is stale
  ASSERT_TRUE(same) << same.error().display();
  // The reply carries the stored rev, so a caller with a stale number learns the current one even
  // though nothing was written.
  EXPECT_EQ(same->rev, 2);
  EXPECT_EQ(change_log(), log);
  EXPECT_EQ(batches_.size(), batches);

  // A real change with a wrong rev is refused whether the number is too low or too high: the check
  // is for equality, not for age.
  EXPECT_EQ(refusal(rename_notebook(vault_, id, "Fish", 1)), "conflict: notebook changed (have rev 1, stored rev 2)");
  EXPECT_EQ(refusal(rename_notebook(vault_, id, "Fish", 7)), "conflict: notebook changed (have rev 7, stored rev 2)");
  EXPECT_EQ(text("SELECT title || ' ' || rev FROM explorations"), "Birds 2");
  EXPECT_EQ(change_log(), log);
}

TEST_F(RenamingNotebooks, TheReplyIsTheDetailAsTheRenameLeftIt) {
  // This printf form repeats 'w' 1,000 times, well over the length at which a page's thought text
  // is cut.
  must_exec(db(), "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                  "VALUES ('long', 'c1', 'fact', printf('%.*c', 1000, 'w'), 60, 60)");
  const std::string id = blank_notebook();
  ASSERT_TRUE(link_notebook_thought(vault_, id, "long"));
  at(70'000);
  // Expected rev 1 still holds after the link was added: linking a thought does not raise the
  // notebook's own rev.
  auto detail = rename_notebook(vault_, id, "Words", 1);
  ASSERT_TRUE(detail) << detail.error().display();
  EXPECT_EQ(detail->id, id);
  EXPECT_EQ(detail->title, "Words");
  EXPECT_EQ(detail->rev, 2);
  EXPECT_EQ(detail->created_at, kNow);
  EXPECT_FALSE(detail->deleted);
  ASSERT_EQ(detail->thoughts.size(), 1u);
  // The rename answers with the shortened text, 600 of the 1,000 characters, as a page read does.
  EXPECT_EQ(detail->thoughts[0].body, std::string(600, 'w'));
  EXPECT_EQ(detail->notes.size(), 1u);
  // updated_at moves to the time of the rename, while created_at above is still kNow.
  EXPECT_EQ(count("SELECT updated_at FROM explorations"), 70000);
  EXPECT_EQ(change_log(), "exploration put 1, exploration_note put 1, exploration_link put 1, exploration put 2");
}

class DeletingNotebooks : public testing::NotebookTest {};

TEST_F(DeletingNotebooks, OnlyTheNotebookRowChangesAndItsDetailStillAnswers) {
  auto id = create_notebook(vault_, "e1");
  ASSERT_TRUE(id) << id.error().display();
  // Clears the destination and brings rev to 2, so the deletion below must give rev 3 and must not
  // put the notebook back into Knowledge.
  ASSERT_TRUE(set_notebook_in_knowledge(vault_, *id, false));
  // A fingerprint of the notes and links, taken before and after. coalesce is needed because a
  // NULL deleted_at would turn a row's text into NULL, and group_concat skips NULLs without a
  // sign.
  const std::string untouched =
      "SELECT (SELECT group_concat(rev || coalesce(deleted_at, '-') || updated_at) FROM exploration_notes) || '/' || "
      "(SELECT group_concat(rev || coalesce(deleted_at, '-') || updated_at) FROM exploration_thought_links) || '/' || "
      "(SELECT count(*) FROM exploration_note_revisions)";
  const std::string before = text(untouched);

  at(60'000);
  ASSERT_TRUE(delete_notebook(vault_, *id));
  EXPECT_EQ(text("SELECT deleted_at || ' ' || updated_at || ' ' || rev || ' ' || coalesce(destination, 'none') "
                 "FROM explorations"),
            "60000 60000 3 none");
  EXPECT_EQ(text(untouched), before);
  EXPECT_EQ(text("SELECT entity_type || ' ' || op || ' ' || rev FROM change_log ORDER BY seq DESC LIMIT 1"),
            "exploration delete 3");
  EXPECT_EQ(batches_.back().events.at(0).op, ChangeOp::Deleted);

  // A deleted notebook can still be read by id, with its note and link, because those rows carry
  // no deletion mark of their own.
  auto detail = get_notebook(vault_, *id);
  ASSERT_TRUE(detail) << detail.error().display();
  EXPECT_TRUE(detail->deleted);
  EXPECT_EQ(detail->rev, 3);
  EXPECT_EQ(detail->notes.size(), 1u);
  EXPECT_EQ(detail->thoughts.size(), 1u);

  // Deleting twice is refused, unlike a rename to the current name, which succeeds without
  // writing.
  EXPECT_EQ(refusal(delete_notebook(vault_, *id)), kDeletedText);
}

class FilingInKnowledge : public testing::NotebookTest {};

TEST_F(FilingInKnowledge, OnlyAChangeOfFilingIsWritten) {
  const std::string id = blank_notebook();  // in Knowledge, rev 1, written at kNow
  struct Step {
    bool in_knowledge;
    bool writes;
    std::string destination;
    int64_t rev;
  };
  // Each value is asked for twice: once when it is already set and once as a change. Only the
  // second and fourth steps change the filing, so rev goes 1, 2, 2, 3.
  const Step steps[] = {
      {true, false, "knowledge", 1},
      {false, true, "NULL", 2},
      {false, false, "NULL", 2},
      {true, true, "knowledge", 3},
  };
  int64_t time = kNow;
  int64_t written_at = kNow;
  for (const Step& s : steps) {
    // The clock moves on at every step, including those that must not write. With writes at the
    // second and fourth steps, updated_at is expected at kNow + 2000 and then kNow + 4000.
    at(time += 1000);
    if (s.writes) written_at = time;
    const size_t batches = batches_.size();
    const int64_t log_rows = count("SELECT count(*) FROM change_log");
    ASSERT_TRUE(set_notebook_in_knowledge(vault_, id, s.in_knowledge));
    // text() gives "NULL" for a null column, which is how the table above spells a notebook
    // outside Knowledge.
    EXPECT_EQ(text("SELECT destination FROM explorations"), s.destination);
    EXPECT_EQ(count("SELECT rev FROM explorations"), s.rev);
    EXPECT_EQ(count("SELECT updated_at FROM explorations"), written_at);
    EXPECT_EQ(batches_.size(), batches + (s.writes ? 1 : 0));
    EXPECT_EQ(count("SELECT count(*) FROM change_log"), log_rows + (s.writes ? 1 : 0));
  }
  EXPECT_EQ(change_log(), "exploration put 1, exploration_note put 1, exploration put 2, exploration put 3");
}

// Each call would meet a different obstacle if the actor were checked later: an unknown id, or a
// closed vault. The same text each time shows that the actor is checked first.
TEST_F(FilingInKnowledge, OnlyTheUserMayFileANotebookEvenBeforeTheVaultIsAsked) {
  const std::string id = blank_notebook();
  const std::string refused = "invalid input: only you can add a notebook to Knowledge or take it out";
  EXPECT_EQ(refusal(set_notebook_in_knowledge(assistant(), id, false)), refused);
  EXPECT_EQ(refusal(set_notebook_in_knowledge(as(ActorKind::Agent, "sync"), id, true)), refused);
  EXPECT_EQ(refusal(set_notebook_in_knowledge(as(ActorKind::Import, "backup"), "nope", true)), refused);
  // Closed in the middle of the test on purpose. The next refusal must still be about the actor,
  // not about closing.
  close_vault(*vault_.shared);
  EXPECT_EQ(refusal(set_notebook_in_knowledge(as(ActorKind::Integration, "hook"), id, false)), refused);
  EXPECT_EQ(text("SELECT destination || ' ' || rev FROM explorations"), "knowledge 1");
}

// Every write to a notebook checks it first, and a refused write leaves nothing.
class NotebookRefusals : public testing::NotebookTest {
 protected:
  using Operation = std::function<std::string(const std::string& notebook_id)>;
  // Apart from the notebook id the arguments are valid, so a refusal can be put down to the
  // notebook or the vault. The lambdas capture the fixture by reference and must not outlive it. A
  // new write operation on a notebook belongs in this list to be covered by both tests below.
  std::vector<std::pair<std::string, Operation>> operations() {
    return {
        {"rename", [&](const std::string& id) { return refusal(rename_notebook(vault_, id, "New", std::nullopt)); }},
        {"delete", [&](const std::string& id) { return refusal(delete_notebook(vault_, id)); }},
        {"file", [&](const std::string& id) { return refusal(set_notebook_in_knowledge(vault_, id, false)); }},
        {"link", [&](const std::string& id) { return refusal(link_notebook_thought(vault_, id, "e2")); }},
        {"unlink", [&](const std::string& id) { return refusal(unlink_notebook_thought(vault_, id, "e1")); }},
        {"add note", [&](const std::string& id) { return refusal(add_note(vault_, id, std::nullopt, "N")); }},
    };
  }
};

TEST_F(NotebookRefusals, MissingAndDeletedNotebooksAreRefusedByEveryWrite) {
  auto id = create_notebook(vault_, "e1");
  ASSERT_TRUE(id) << id.error().display();
  ASSERT_TRUE(delete_notebook(vault_, *id));
  // Counted after the creation and the deletion, so the final comparison covers just the refused
  // calls.
  const int64_t rows = written_rows();
  for (const auto& [name, run] : operations()) {
    // Unknown and deleted are told apart: the first names the id, the second tells the user how to
    // get the notebook back.
    EXPECT_EQ(run("nope"), "not found: notebook nope") << name;
    EXPECT_EQ(run(*id), kDeletedText) << name;
  }
  EXPECT_EQ(written_rows(), rows);
  EXPECT_EQ(refusal(get_notebook(vault_, "nope")), "not found: notebook nope");
}

TEST_F(NotebookRefusals, AClosingVaultSavesNothingNew) {
  const std::string id = blank_notebook();
  const int64_t rows = written_rows();
  close_vault(*vault_.shared);
  const std::string closing = "invalid input: Moraine is closing and is not saving anything new";
  // e1 is not linked to this blank notebook, yet "unlink" reports the closing: the vault is asked
  // before the notebook and its links are looked at.
  for (const auto& [name, run] : operations()) EXPECT_EQ(run(id), closing) << name;
  EXPECT_EQ(refusal(create_notebook(vault_, std::nullopt)), closing);
  EXPECT_EQ(written_rows(), rows);
  EXPECT_TRUE(get_notebook(vault_, id));  // reading goes on
}

class ReadingNotebooks : public testing::NotebookTest {};

TEST_F(ReadingNotebooks, TheDetailHoldsLiveNotesInOrderAndEveryLiveLink) {
  // Creation times run against the positions: top-a is newer than top-b but stands before it. Ids,
  // times and insertion order therefore cannot give the expected order by chance.
  must_exec(db(), R"(
    INSERT INTO explorations(id, title, created_at, updated_at, rev) VALUES ('x', 'Birds', 7, 8, 4);
    INSERT INTO exploration_notes(id, exploration_id, parent_id, title, position, created_at, updated_at) VALUES
      ('top-b', 'x', NULL, 'B', 1, 5, 5),
      ('top-a', 'x', NULL, 'A', 0, 9, 9),
      ('same-later', 'x', NULL, 'C2', 2, 6, 6),
      ('same-earlier', 'x', NULL, 'C1', 2, 4, 4),
      ('child', 'x', 'top-a', 'A.1', 0, 3, 3);
    INSERT INTO exploration_notes(id, exploration_id, title, position, created_at, updated_at, deleted_at)
      VALUES ('gone', 'x', 'Gone', 0, 1, 1, 2);
    INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES
      ('l1', 'x', 'e2', 100, 100), ('l2', 'x', 'e1', 200, 200),
      ('l4', 'x', 'e-orphan', 400, 400), ('l5', 'x', 'e-del', 500, 500);
    INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at, deleted_at)
      VALUES ('l3', 'x', 'e-old', 300, 300, 301);
  )");
  auto detail = get_notebook(vault_, "x");
  ASSERT_TRUE(detail) << detail.error().display();
  EXPECT_EQ(detail->title, "Birds");
  EXPECT_EQ(detail->rev, 4);
  EXPECT_EQ(detail->created_at, 7);

  std::vector<std::string> notes;
  // child and top-a share position 0, so created_at decides, 3 before 9. A child may therefore
  // come before its own parent, and a reader has to build the tree from parent_id.
  for (const Note& n : detail->notes) notes.push_back(n.id);
  // Flat, by position, then created_at, whatever the parent.
  EXPECT_EQ(notes, (std::vector<std::string>{"child", "top-a", "top-b", "same-earlier", "same-later"}));

  // The expected linked_at values run 500, 200, 100, 400, so sorting by link time in either
  // direction would fail.
  struct Linked {
    std::string id;
    bool context_archived, context_deleted, deleted;
    int64_t linked_at;
  };
  // By the thought's created_at; a removed link is left out, a deleted thought is not.
  const Linked expected[] = {
      {"e-del", false, false, true, 500},
      {"e1", false, false, false, 200},
      {"e2", false, false, false, 100},
      {"e-orphan", false, true, false, 400},
  };
  // An ASSERT, because the loop below indexes thoughts by the length of expected.
  ASSERT_EQ(detail->thoughts.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const LinkedThought& t = detail->thoughts[i];
    EXPECT_EQ(t.id, expected[i].id);
    EXPECT_EQ(t.context_archived, expected[i].context_archived) << t.id;
    EXPECT_EQ(t.context_deleted, expected[i].context_deleted) << t.id;
    EXPECT_EQ(t.deleted, expected[i].deleted) << t.id;
    EXPECT_EQ(t.linked_at, expected[i].linked_at) << t.id;
  }
  // Index 1 is e1, as the loop above has confirmed.
  EXPECT_EQ(detail->thoughts[1].kind, EntryKind::Question);
  EXPECT_EQ(detail->thoughts[1].context_title, "Plan");
}

TEST_F(ReadingNotebooks, AnArchivedContextsThoughtIsFlagged) {
  const std::string id = blank_notebook();
  ASSERT_TRUE(link_notebook_thought(vault_, id, "e-old"));
  auto detail = get_notebook(vault_, id);
  ASSERT_TRUE(detail) << detail.error().display();
  ASSERT_EQ(detail->thoughts.size(), 1u);
  EXPECT_TRUE(detail->thoughts[0].context_archived);
  EXPECT_EQ(detail->thoughts[0].context_title, "Shelved");
  // The link's own time, set when the thought was linked and not when it was written.
  EXPECT_EQ(detail->thoughts[0].linked_at, kNow);
}

// The order in which a notebook is written out step by step, as the demo does.
TEST_F(ReadingNotebooks, ANotebookWrittenStepByStepEndsAsWritten) {
  auto id = create_notebook(vault_, std::nullopt);
  ASSERT_TRUE(id) << id.error().display();
  ASSERT_TRUE(rename_notebook(vault_, *id, "Coast weekend", std::nullopt));
  auto detail = get_notebook(vault_, *id);
  ASSERT_TRUE(detail && !detail->notes.empty());
  // A copy, because detail is assigned again further down and the note it holds now goes away.
  const std::string first = detail->notes.front().id;

  at(60'000);
  ASSERT_TRUE(save_note(vault_, first, NotePatch{"Getting there", "Train, then ferry.", std::nullopt}, true));
  // The second note must be made later than the first: created_at orders notes that share a
  // position, and the checks below rely on notes[0] being the first one.
  at(61'000);
  auto second = add_note(vault_, *id, first, "Who brings what");
  ASSERT_TRUE(second) << second.error().display();
  ASSERT_TRUE(save_note(vault_, second->id, NotePatch{"Who brings what", "Sam drives.", std::nullopt}, true));
  ASSERT_TRUE(link_notebook_thought(vault_, *id, "e2"));
  ASSERT_TRUE(set_notebook_in_knowledge(vault_, *id, false));

  detail = get_notebook(vault_, *id);
  ASSERT_TRUE(detail) << detail.error().display();
  EXPECT_EQ(detail->title, "Coast weekend");
  // Creation, rename and filing count, 1 + 2 steps. Saving or adding notes and linking a thought
  // leave the notebook's rev alone.
  EXPECT_EQ(detail->rev, 3);
  ASSERT_EQ(detail->notes.size(), 2u);
  EXPECT_EQ(detail->notes[0].title, "Getting there");
  EXPECT_EQ(detail->notes[0].body, "Train, then ferry.");
  EXPECT_EQ(detail->notes[1].parent_id, first);
  EXPECT_EQ(detail->notes[1].body, "Sam drives.");
  ASSERT_EQ(detail->thoughts.size(), 1u);
  // Each note: its first revision when made, then the settled text.
  EXPECT_EQ(count("SELECT count(*) FROM exploration_note_revisions"), 4);
  // Each kind of row counts its own revs, which is why the second note starts again at 1 after the
  // first has reached 2.
  EXPECT_EQ(change_log(),
            "exploration put 1, exploration_note put 1, exploration put 2, exploration_note put 2, "
            "exploration_note put 1, exploration_note put 2, exploration_link put 1, exploration put 3");
}

}  // namespace
}  // namespace mor
