// The schema's guard triggers and rules, run in order against one vault: each
// step either succeeds (empty expectation) or fails with exactly the given text.
#include <gtest/gtest.h>

#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/migrations.h"

namespace mor {
namespace {

using testing::exec_error;
using testing::must_exec;
using testing::query_int;
using testing::query_text;

// A brace pair in the lists given to run() becomes one of these, so the statement comes first and
// its expected outcome second. Both members only point at text, which holds because the tests pass
// string literals that live as long as the program.
struct Step {
  // Also printed when an expectation fails, since the steps carry no names of their own.
  const char* sql;
  // Compared whole, so a reworded trigger message or a renamed column inside a constraint error
  // has to be changed here too.
  const char* error;  // "" when the statement must succeed
};

// GoogleTest builds a new fixture object for each test, so each one starts from its own freshly
// seeded vault and may reuse ids such as 'x' or 'n1'. Within one test nothing is reset: later
// steps depend on the rows and states that earlier steps left behind.
class Guards : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened at the newest schema version, so the guards are tried as the whole chain of
    // migrations leaves them, not as the version that introduced them wrote them.
    db_ = testing::open_at_version(dir_ / "v.db", kSchemaVersion);
    // The rows are chosen to give pairs for the rules. One folder is live, one archived and one
    // deleted. e1 and e3 share context c1 while e2 sits alone in c2, so a parent can be tried
    // within a context and across two. e1 is a question, e2 a plain thought and e3 a decision,
    // because some rules depend on the kind. Contexts go in before the entries that name them.
    must_exec(db_, R"(
      INSERT INTO folders(id, name, created_at, updated_at) VALUES ('f1', 'work', 1, 1), ('fa', 'arch', 1, 1),
        ('fd', 'del', 1, 1);
      UPDATE folders SET archived_at = 2 WHERE id = 'fa';
      UPDATE folders SET deleted_at = 2 WHERE id = 'fd';
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'One', 1, 1, 1),
        ('c2', 'Two', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('e1', 'c1', 'question', 'q', 1, 1), ('e2', 'c2', 'thought', 't', 1, 1), ('e3', 'c1', 'decision', 'd', 1, 1);
    )");
  }

  // Plays the steps in order on the one connection. The checks are EXPECT, so a wrong outcome is
  // reported and the rest still run; after a first failure, later ones may only be its
  // consequences. A refused insert leaves no row, which is why a list can try the same id several
  // times until one attempt is accepted.
  void run(std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
      // The outcome comes back as text in both cases, so a step that should fail does not end the
      // test.
      std::string got = exec_error(db_, s.sql);
      // Looks at the first character, so "" means success and a null pointer is not allowed here.
      // The empty expectation has to be translated, because exec_error reports success as
      // "(succeeded)" and not as an empty string.
      if (*s.error == 0)
        EXPECT_EQ(got, "(succeeded)") << s.sql;
      else
        EXPECT_EQ(got, s.error) << s.sql;
    }
  }

  // Declared before db_ on purpose of order: members are destroyed in reverse, so the connection
  // is closed before the folder holding its file goes away.
  testing::TempDir dir_;
  // Empty until SetUp assigns it; the tests' bodies run after that.
  sql::Connection db_;
};

// Placement rules look at the state of the target folder, and for contexts also at the row being
// placed: a live context is refused by the archived folder 'fa', while one with its own
// archived_at is let in. Folder names clash without regard to case, so 'Work' meets 'work'. 'ARCH'
// is accepted because 'arch' is archived, and 'work' inside f1 because it has another parent.
TEST_F(Guards, ContextsAndFolders) {
  // The order matters. c3 enters f1 while f1 is live, and f1 is archived afterwards, so the
  // deletion of c3 is tried inside an archived folder. f1 must then be restored before 'Work' is
  // inserted, or there would be no live name to clash with. Later f2 goes into f1 and f3 into f2,
  // so moving f1 into f3 would close the ring f1, f3, f2, f1: the guard has to follow the chain
  // upwards, not just compare a folder with its direct parent.
  run({
      {"INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id) VALUES ('x', 'X', 1, 1, 1, 'fd')",
       "a context cannot be placed in a folder that was deleted"},
      {"INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id) VALUES ('x', 'X', 1, 1, 1, 'fa')",
       "a context cannot be placed in a folder that is in the Archive"},
      {"INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id, archived_at) "
       "VALUES ('x', 'X', 1, 1, 1, 'fa', 3)", ""},
      {"INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id) VALUES ('c3', 'C', 1, 1, 1, 'f1')", ""},
      {"UPDATE contexts SET folder_id = 'fa' WHERE id = 'c3'", "a context cannot be placed in a folder that is in the Archive"},
      {"UPDATE folders SET archived_at = 5 WHERE id = 'f1'", ""},
      {"UPDATE contexts SET deleted_at = 6 WHERE id = 'c3'", ""},  // deleting is never checked against the folder
      {"INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('y', '  ', 1, 1, 1)",
       "CHECK constraint failed: length(trim(title)) > 0"},
      {"UPDATE contexts SET origin_kind = 'user' WHERE id = 'c1'", "who created something is never changed"},
      {"UPDATE folders SET archived_at = NULL WHERE id = 'f1'", ""},
      {"INSERT INTO folders(id, name, created_at, updated_at) VALUES ('w2', 'Work', 1, 1)",
       "UNIQUE constraint failed: index 'folders_unique_name'"},
      {"INSERT INTO folders(id, name, created_at, updated_at) VALUES ('w3', 'ARCH', 1, 1)", ""},
      {"INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES ('f2', 'f1', 'work', 1, 1)", ""},
      {"INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES ('f3', 'f2', 'deep', 1, 1)", ""},
      {"UPDATE folders SET parent_id = 'f3' WHERE id = 'f1'", "a folder cannot be placed inside itself or one of its own folders"},
      {"UPDATE folders SET parent_id = 'f1' WHERE id = 'f1'", "a folder cannot be placed inside itself or one of its own folders"},
      {"UPDATE folders SET parent_id = 'fd' WHERE id = 'f3'", "a folder cannot be placed in a folder that was deleted"},
      {"UPDATE folders SET parent_id = 'fa' WHERE id = 'f3'", "a folder cannot be placed in a folder that is in the Archive"},
      {"INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES ('f4', 'fa', 'x', 1, 1)",
       "a folder cannot be placed in a folder that is in the Archive"},
      {"INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES ('f4', 'fd', 'x', 1, 1)",
       "a folder cannot be placed in a folder that was deleted"},
      {"UPDATE folders SET origin_identity = '' WHERE id = 'f1'", "who created something is never changed"},
  });
}

// Flags and fields guard each other from both sides: e1 cannot be resolved while in progress, and
// e2 cannot become an action while considered. Changing the other field is refused just as setting
// the flag on the wrong row is. For parents the context decides and not the kind: decision e3 may
// sit beneath question e1, both in c1, but not beneath e2, which is in c2.
TEST_F(Guards, Thoughts) {
  // The UPDATE and DELETE on revisions have no WHERE clause and rely on r1 having just been
  // inserted: row triggers fire once per affected row, so on an empty table both statements would
  // succeed. A checkpoint's note is fixed, yet deleted_at and rev may still move, which lets it be
  // put in the trash. The highlight from 3 to 3 is the boundary case: an empty range is refused
  // because the end must be strictly greater.
  run({
      {"INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, in_progress) VALUES ('x', 'c1', 'insight', 'b', 1, 1, 1)",
       "only an action or question that is still open can be in progress"},
      {"UPDATE entries SET in_progress = 1 WHERE id = 'e1'", ""},
      {"UPDATE entries SET state = 'resolved' WHERE id = 'e1'", "only an action or question that is still open can be in progress"},
      {"UPDATE entries SET considered = 1 WHERE id = 'e3'", "only a plain thought can be taken into account"},
      {"UPDATE entries SET considered = 1 WHERE id = 'e2'", ""},
      {"UPDATE entries SET kind = 'action' WHERE id = 'e2'", "only a plain thought can be taken into account"},
      {"INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, parent_id) VALUES ('x', 'c1', 'thought', 'b', 1, 1, 'e2')",
       "a thought can only sit beneath a thought in the same context"},
      {"UPDATE entries SET parent_id = id WHERE id = 'e3'", "a thought cannot sit beneath itself"},
      {"UPDATE entries SET parent_id = 'e2' WHERE id = 'e3'", "a thought can only sit beneath a thought in the same context"},
      {"UPDATE entries SET parent_id = 'e1' WHERE id = 'e3'", ""},
      {"INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('f', 'c1', 'fact', 'b', 1, 1)", ""},
      {"INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('g', 'c1', 'idea', 'b', 1, 1)",
       "CHECK constraint failed: kind IN ('thought','observation','question','decision','insight','action','fact')"},
      {"UPDATE entries SET origin_kind = 'user' WHERE id = 'e1'", "who created something is never changed"},
      {"INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at) "
       "VALUES ('k1', 'c1', 'manual', 'n', '{}', 1, 1, 1)", ""},
      {"UPDATE checkpoints SET note = 'other' WHERE id = 'k1'", "checkpoint content is immutable"},
      {"UPDATE checkpoints SET deleted_at = 3, rev = 2 WHERE id = 'k1'", ""},
      {"UPDATE checkpoints SET origin_kind = 'user' WHERE id = 'k1'", "who created something is never changed"},
      {"INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, updated_at) "
       "VALUES ('h1', 'e1', 3, 3, 'q', 'yellow', 1, 1)", "CHECK constraint failed: end_offset > start_offset"},
      {"INSERT INTO revisions(id, entity_type, entity_id, rev, data, device_id, created_at) VALUES ('r1', 'entry', 'e1', 1, '{}', 'd', 1)", ""},
      {"UPDATE revisions SET rev = 2", "revisions are append-only"},
      {"DELETE FROM revisions", "revisions are append-only"},
      {"INSERT INTO refs(id, context_id, kind, locator, created_at, updated_at) VALUES ('r1', 'c1', 'url', 'x', 1, 1)", ""},
      {"UPDATE refs SET origin_identity = 'x' WHERE id = 'r1'", "who created something is never changed"},
      {"INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES ('l1', 'entry', 'e1', 'entry', 'e3', 'related', 1, 1)", ""},
      {"UPDATE links SET origin_kind = 'agent' WHERE id = 'l1'", "who created something is never changed"},
  });
}

// A capture needs text or a recording. The voice capture v1 starts with a recording and no text,
// so its transcript may be filled in once; the next change to raw_text is refused. For t1, writing
// 'typed' over 'typed' passes because the guard compares values and does not merely notice that
// the column was named.
TEST_F(Guards, InboxAndWorkTimer) {
  // The w3 attempts use device d2, so the session already running on d1 cannot be what refuses
  // them. Their CHECK compares two truth values: stopped without an end gives 1 = 0, running with
  // an end gives 0 = 1, and both fail. For intervals, the one from 10 has no end yet, so a second
  // open one for w1 is refused; the one from 30 to 29 would end before it starts.
  run({
      {"INSERT INTO captures(id, created_at, updated_at) VALUES ('k0', 1, 1)",
       "CHECK constraint failed: length(raw_text) > 0 OR audio_sha256 IS NOT NULL"},
      {"INSERT INTO captures(id, input_mode, audio_sha256, created_at, updated_at) VALUES ('v1', 'voice', 'abc', 1, 1)", ""},
      {"UPDATE captures SET raw_text = 'the transcript' WHERE id = 'v1'", ""},
      {"UPDATE captures SET raw_text = 'another' WHERE id = 'v1'", "capture input is immutable"},
      {"UPDATE captures SET audio_sha256 = 'def' WHERE id = 'v1'", "capture input is immutable"},
      {"INSERT INTO captures(id, raw_text, created_at, updated_at) VALUES ('t1', 'typed', 1, 1)", ""},
      {"UPDATE captures SET raw_text = 'typed' WHERE id = 't1'", ""},  // an unchanged value is no change
      {"UPDATE captures SET edited_text = '  ' WHERE id = 't1'",
       "CHECK constraint failed: edited_text IS NULL OR length(trim(edited_text)) > 0"},
      {"UPDATE captures SET edited_text = 'reworded' WHERE id = 't1'", ""},
      {"UPDATE captures SET parent_id = id WHERE id = 't1'", "a task cannot sit beneath itself"},
      {"UPDATE captures SET origin_kind = 'user' WHERE id = 't1'", "who created something is never changed"},
      {"INSERT INTO work_sessions(id, mode, state, started_at, device_id) VALUES ('w1', 'deep', 'running', 1, 'd1')", ""},
      {"INSERT INTO work_sessions(id, mode, state, started_at, device_id) VALUES ('w2', 'shallow', 'paused', 1, 'd1')",
       "UNIQUE constraint failed: work_sessions.device_id"},
      {"INSERT INTO work_sessions(id, mode, state, started_at, device_id) VALUES ('w3', 'deep', 'stopped', 1, 'd2')",
       "CHECK constraint failed: (state = 'stopped') = (ended_at IS NOT NULL)"},
      {"INSERT INTO work_sessions(id, mode, state, started_at, ended_at, device_id) VALUES ('w3', 'deep', 'running', 1, 2, 'd2')",
       "CHECK constraint failed: (state = 'stopped') = (ended_at IS NOT NULL)"},
      {"INSERT INTO work_intervals(session_id, started_at) VALUES ('w1', 10)", ""},
      {"INSERT INTO work_intervals(session_id, started_at) VALUES ('w1', 20)", "UNIQUE constraint failed: work_intervals.session_id"},
      {"INSERT INTO work_intervals(session_id, started_at, ended_at) VALUES ('w1', 30, 29)",
       "CHECK constraint failed: ended_at IS NULL OR ended_at >= started_at"},
  });
  // Relies on the steps above: t1 has raw_text 'typed' and edited_text 'reworded', and the
  // rewording wins while use_original has not been set.
  EXPECT_EQ(query_text(db_, "SELECT body FROM captures WHERE id = 't1'"), "reworded");
  // Only the flag is written, so the choice between the two texts can be changed without touching
  // either of them.
  must_exec(db_, "UPDATE captures SET use_original = 1 WHERE id = 't1'");
  EXPECT_EQ(query_text(db_, "SELECT body FROM captures WHERE id = 't1'"), "typed");
}

// A notebook's notes form a tree that must stay inside that notebook and free of rings. Links may
// be put in the trash but not given another target, so linking to something else takes a new row.
TEST_F(Guards, Notebooks) {
  // Builds the chain c inside b inside a, all in n1, with z alone in n2. The parents are set after
  // the inserts, when the notes they name exist.
  must_exec(db_, R"(
    INSERT INTO explorations(id, created_at, updated_at) VALUES ('n1', 1, 1), ('n2', 1, 1);
    INSERT INTO exploration_notes(id, exploration_id, position, created_at, updated_at) VALUES
      ('a', 'n1', 0, 1, 1), ('b', 'n1', 1, 1, 1), ('c', 'n1', 2, 1, 1), ('z', 'n2', 0, 1, 1);
    UPDATE exploration_notes SET parent_id = 'a' WHERE id = 'b';
    UPDATE exploration_notes SET parent_id = 'b' WHERE id = 'c';
  )");
  // Moving a into c would make the ring a, c, b, a, which only a walk up the chain reveals.
  // 'archive' and 'shelf' fail differently: the CHECK still lists 'archive', so it is a separate
  // guard that refuses it, with its own message. The note revision 'nr' has to exist before the
  // UPDATE and DELETE without a WHERE, which would otherwise meet no row and succeed. The second
  // link t2 is tried while tl is still live and joins the same notebook and thought.
  run({
      {"INSERT INTO explorations(id, created_at, updated_at, destination) VALUES ('n3', 1, 1, 'archive')", "a notebook cannot be archived"},
      {"UPDATE explorations SET destination = 'archive' WHERE id = 'n1'", "a notebook cannot be archived"},
      {"UPDATE explorations SET destination = 'shelf' WHERE id = 'n1'",
       "CHECK constraint failed: destination IS NULL OR destination IN ('knowledge', 'archive')"},
      {"UPDATE explorations SET destination = 'knowledge' WHERE id = 'n1'", ""},
      {"UPDATE exploration_notes SET exploration_id = 'n2' WHERE id = 'c'", "a note stays in its own notebook"},
      {"UPDATE exploration_notes SET parent_id = 'z' WHERE id = 'a'", "a note stays in its own notebook"},
      {"UPDATE exploration_notes SET parent_id = 'c' WHERE id = 'a'", "a note cannot be inside itself"},
      {"UPDATE exploration_notes SET parent_id = 'a' WHERE id = 'a'", "a note cannot be inside itself"},
      {"INSERT INTO exploration_notes(id, exploration_id, parent_id, position, created_at, updated_at) VALUES ('y', 'n2', 'a', 0, 1, 1)",
       "a note stays in its own notebook"},
      {"INSERT INTO exploration_notes(id, exploration_id, parent_id, position, created_at, updated_at) VALUES ('y', 'n2', 'y', 0, 1, 1)",
       "a note cannot be inside itself"},
      {"INSERT INTO exploration_note_revisions(id, note_id, rev, title, body, device_id, created_at) VALUES ('nr', 'a', 1, '', '', 'd', 1)", ""},
      {"UPDATE exploration_note_revisions SET title = 'x'", "revisions are append-only"},
      {"DELETE FROM exploration_note_revisions", "revisions are append-only"},
      {"INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES ('tl', 'n1', 'e1', 1, 1)", ""},
      {"UPDATE exploration_thought_links SET thought_id = 'e2' WHERE id = 'tl'", "a link is never pointed somewhere else"},
      {"INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES ('t2', 'n1', 'e1', 1, 1)",
       "UNIQUE constraint failed: exploration_thought_links.exploration_id, exploration_thought_links.thought_id"},
      {"UPDATE exploration_thought_links SET deleted_at = 5 WHERE id = 'tl'", ""},
      {"INSERT INTO exploration_contexts(id, exploration_id, context_id, created_at, updated_at) VALUES ('ec', 'n1', 'c1', 1, 1)", ""},
      {"UPDATE exploration_contexts SET context_id = 'c2' WHERE id = 'ec'", "a link is never pointed somewhere else"},
      {"UPDATE explorations SET origin_kind = 'user' WHERE id = 'n1'", "who created something is never changed"},
  });
}

// A permission is an agreement kept as a row of its own. a1 is refused three times before a valid
// version goes in. An identical a2 then clashes with it, but passes once a1 has been revoked, so
// uniqueness counts only permissions still in force. Agreeing again therefore means a new row,
// while the withdrawn one stays as it was and can be neither restored nor deleted.
TEST_F(Guards, AiPermissionsConversionsAndClients) {
  // Sets up settled and open rows side by side: g1 is applied and g2 still running, p1 is pending,
  // cl1 is registered and cl2 removed. The same kind of change can then be tried on both sides of
  // a rule.
  must_exec(db_, R"(
    INSERT INTO exploration_generations(id, context_id, method, scope, status, created_at, updated_at)
      VALUES ('g1', 'c1', 'm', '{}', 'applied', 1, 1), ('g2', 'c1', 'm', '{}', 'running', 1, 1);
    INSERT INTO exploration_note_proposals(id, generation_id, op, status, created_at, updated_at)
      VALUES ('p1', 'g2', 'add', 'pending', 1, 1);
    INSERT INTO ai_clients(id, name, created_at) VALUES ('cl1', 'Desk', 1), ('cl2', 'Old', 1);
    UPDATE ai_clients SET revoked_at = 5 WHERE id = 'cl2';
  )");
  // A guard judges the state before the update, so s1 can be completed and given its output in one
  // statement, and only the next write is refused. s2 has another ordinal than s1 and still
  // clashes: a generation has one streaming chunk at a time. g4 repeats the client and request id
  // of g3, so a repeated request cannot create a second conversion. The second approval leaves out
  // actor_kind, which gets it past the first one's refusal to the check of the answer. The printf
  // makes 81 characters, one over the limit.
  run({
      {"INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, created_at, updated_at) "
       "VALUES ('a1', 'c1', 'k', 'openai', 'http://example.com', 'remote', 'remote', 1, 1)", "a remote address must use https"},
      {"INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, created_at, updated_at) "
       "VALUES ('a1', 'c1', 'k', 'openai', 'http://example.com', 'local_network', 'local_network', 1, 1)",
       "an address on the local network needs your confirmation"},
      {"INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, created_at, updated_at) "
       "VALUES ('a1', 'c1', 'k', 'openai', 'http://10.0.0.2', 'local_network', 'this_computer', 1, 1)", "unknown reach"},
      {"INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, created_at, updated_at) "
       "VALUES ('a1', 'c1', 'k', 'openai', 'https://api.example.com', 'remote', 'remote', 1, 1)", ""},
      {"INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, created_at, updated_at) "
       "VALUES ('a2', 'c1', 'k', 'openai', 'https://api.example.com', 'remote', 'remote', 1, 1)",
       "UNIQUE constraint failed: context_ai_grants.context_id, context_ai_grants.connection_id, context_ai_grants.provider, "
       "context_ai_grants.endpoint, context_ai_grants.reach"},
      {"UPDATE context_ai_grants SET endpoint = 'https://other' WHERE id = 'a1'", "what was agreed to is never changed"},
      {"UPDATE context_ai_grants SET revoked_at = 2 WHERE id = 'a1'", ""},
      {"INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, created_at, updated_at) "
       "VALUES ('a2', 'c1', 'k', 'openai', 'https://api.example.com', 'remote', 'remote', 1, 1)", ""},
      {"UPDATE context_ai_grants SET revoked_at = NULL WHERE id = 'a1'", "a withdrawn permission is never changed or restored"},
      {"DELETE FROM context_ai_grants WHERE id = 'a2'", "permissions are never erased"},
      {"UPDATE exploration_generations SET seen_at = 3, archived_at = 3 WHERE id = 'g1'", ""},
      {"UPDATE exploration_generations SET title = 'new' WHERE id = 'g1'",
       "a conversion or proposal that was saved or discarded is never changed"},
      {"UPDATE exploration_generations SET request_id = 'r' WHERE id = 'g2'", "what identifies a request is never changed"},
      {"UPDATE exploration_generations SET scope = '[]' WHERE id = 'g2'", "what a conversion asked for is never changed"},
      {"DELETE FROM exploration_generations WHERE id = 'g2'", "what was asked for and decided is never deleted"},
      {"INSERT INTO exploration_generations(id, context_id, method, scope, status, created_at, updated_at, connection_id, request_id) "
       "VALUES ('g3', 'c1', 'm', '{}', 'review', 1, 1, 'cl1', 'req')", ""},
      {"INSERT INTO exploration_generations(id, context_id, method, scope, status, created_at, updated_at, connection_id, request_id) "
       "VALUES ('g4', 'c1', 'm', '{}', 'review', 1, 1, 'cl1', 'req')",
       "UNIQUE constraint failed: exploration_generations.connection_id, exploration_generations.request_id"},
      {"INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, input_hash, members, status, created_at, updated_at) "
       "VALUES ('s1', 'g2', 'map', 0, 0, 'h', '[]', 'streaming', 1, 1)", ""},
      {"INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, input_hash, members, status, created_at, updated_at) "
       "VALUES ('s2', 'g2', 'map', 0, 1, 'h', '[]', 'streaming', 1, 1)", "UNIQUE constraint failed: synthesis_chunks.generation_id"},
      {"UPDATE synthesis_chunks SET status = 'complete', output = 'done' WHERE id = 's1'", ""},
      {"UPDATE synthesis_chunks SET output = 'again' WHERE id = 's1'", "a finished request is never changed"},
      {"INSERT INTO exploration_generation_approvals(id, generation_id, context_id, connection_id, provider, endpoint, reach, decision, reason, actor_kind, created_at) "
       "VALUES ('ap', 'g2', 'c2', 'k', 'p', 'e', 'remote', 'allowed_once', '', 'assistant', 1)", "only you can answer for a context"},
      {"INSERT INTO exploration_generation_approvals(id, generation_id, context_id, connection_id, provider, endpoint, reach, decision, reason, created_at) "
       "VALUES ('ap', 'g2', 'c2', 'k', 'p', 'e', 'remote', 'maybe', '', 1)", "unknown answer"},
      {"UPDATE ai_clients SET name = 'Renamed' WHERE id = 'cl1'", "a registered client is never changed, only removed"},
      {"UPDATE ai_clients SET may_propose = 1 WHERE id = 'cl1'", ""},
      {"UPDATE ai_clients SET may_propose = 1 WHERE id = 'cl2'", "a removed client stays removed"},
      {"DELETE FROM ai_clients WHERE id = 'cl2'", "a client is removed, never deleted"},
      {"INSERT INTO ai_clients(id, name, created_at) VALUES ('cl3', printf('%.81c', 'x'), 1)",
       "CHECK constraint failed: length(name) BETWEEN 1 AND 80"},
      {"UPDATE exploration_note_proposals SET edited_body = 'mine' WHERE id = 'p1'", ""},
      {"UPDATE exploration_note_proposals SET status = 'accepted' WHERE id = 'p1'", ""},
      {"UPDATE exploration_note_proposals SET edited_body = 'later' WHERE id = 'p1'", "a decided proposal is never changed"},
      {"INSERT INTO ai_client_access_log(id, client_id, tool, at) VALUES ('al', 'cl1', 'search', 1)", ""},
      {"DELETE FROM ai_client_access_log", "the access log is append-only"},
  });
}

// The search tables have to follow each way a text can change: an edit, the trash, a restore, and
// a switch between two texts of one row. Each stage checks that the new word is found and, where
// one was replaced, that the old one is gone, since a stale index entry would show only in the
// second check.
TEST_F(Guards, FullTextFollowsTombstonesAndRestores) {
  // Naming the table itself on the left of MATCH searches all its indexed columns. The word is
  // pasted between single quotes unescaped, so it must not contain one; it is read as a full-text
  // query, which is what lets 'pi*' work as a prefix.
  auto hits = [&](std::string_view table, std::string_view word) {
    return query_int(db_, std::string("SELECT COUNT(*) FROM ") + std::string(table) + " WHERE " + std::string(table) +
                              " MATCH '" + std::string(word) + "'");
  };
  must_exec(db_, "UPDATE entries SET body = 'larch wood' WHERE id = 'e2'");
  EXPECT_EQ(hits("entries_fts", "larch"), 1);
  // Deleting here only sets a time and the row stays in entries, so the index entry must be
  // removed by the update itself.
  must_exec(db_, "UPDATE entries SET deleted_at = 5 WHERE id = 'e2'");
  EXPECT_EQ(hits("entries_fts", "larch"), 0);
  must_exec(db_, "UPDATE entries SET body = 'pine wood' WHERE id = 'e2'");  // edited while in the trash
  // An edit normally indexes the new text; for a row in the trash it must not, or deleted thoughts
  // would turn up in searches.
  EXPECT_EQ(hits("entries_fts", "pine"), 0);
  // The restore has to index the body as it is now, 'pine wood', and not the text the entry had
  // when it was deleted.
  must_exec(db_, "UPDATE entries SET deleted_at = NULL WHERE id = 'e2'");
  EXPECT_EQ(hits("entries_fts", "pine"), 1);
  EXPECT_EQ(hits("entries_fts", "larch"), 0);
  EXPECT_EQ(hits("entries_fts", "pi*"), 1);  // the prefix index
  // The title seeded in SetUp is 'One', so this also shows that the case of letters does not
  // matter in a search.
  EXPECT_EQ(hits("contexts_fts", "one"), 1);

  must_exec(db_, "INSERT INTO captures(id, raw_text, created_at, updated_at) VALUES ('k', 'captured words', 1, 1)");
  // Captures are searched by the text in effect, so the rewording takes the place of the original
  // words in the index even though raw_text is unchanged.
  must_exec(db_, "UPDATE captures SET edited_text = 'rephrased' WHERE id = 'k'");
  EXPECT_EQ(hits("captures_fts", "rephrased"), 1);
  EXPECT_EQ(hits("captures_fts", "captured"), 0);
  // Neither text is written here, yet the index has to swap them: a trigger that watched only the
  // two text columns would miss this.
  must_exec(db_, "UPDATE captures SET use_original = 1 WHERE id = 'k'");
  EXPECT_EQ(hits("captures_fts", "rephrased"), 0);
  EXPECT_EQ(hits("captures_fts", "captured"), 1);

  must_exec(db_, "INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('n1', 'Garden', 1, 1)");
  must_exec(db_, "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
                 "VALUES ('a', 'n1', 'Shed', 'timber', 0, 1, 1)");
  // The title was written as 'Garden' and is found in lower case; the next check finds a word from
  // a note's body.
  EXPECT_EQ(hits("explorations_fts", "garden"), 1);
  EXPECT_EQ(hits("exploration_notes_fts", "timber"), 1);
  // Saving only the position leaves the index alone; a title change touches it.
  int64_t before = query_int(db_, "SELECT total_changes()");
  // total_changes() counts the rows written on this connection, including those written by
  // triggers and by the full-text tables for their own storage. That makes index work visible from
  // outside.
  must_exec(db_, "UPDATE exploration_notes SET position = 4 WHERE id = 'a'");
  // Exactly 1 means the note's own row and nothing else, so moving notes about costs no indexing.
  EXPECT_EQ(query_int(db_, "SELECT total_changes()") - before, 1);
  // Taken anew, or the position update would be counted in the next difference as well.
  before = query_int(db_, "SELECT total_changes()");
  must_exec(db_, "UPDATE exploration_notes SET title = 'Hut' WHERE id = 'a'");
  // Only more than 1 is asked for, because how many rows the full-text table writes for one change
  // is its own affair.
  EXPECT_GT(query_int(db_, "SELECT total_changes()") - before, 1);
  EXPECT_EQ(hits("exploration_notes_fts", "hut"), 1);
  must_exec(db_, "UPDATE exploration_notes SET deleted_at = 9 WHERE id = 'a'");
  // 'hut' comes from the title and 'timber' from the body, so the two checks together show that
  // the whole note left the index and not just the column changed last.
  EXPECT_EQ(hits("exploration_notes_fts", "hut"), 0);
  EXPECT_EQ(hits("exploration_notes_fts", "timber"), 0);
}

}  // namespace
}  // namespace mor
