/*
 * Checks the text written for a checkpoint's picture and the hash taken over its content, against
 * literal JSON and back through the reader. Contexts, thoughts and references are built in memory,
 * so no vault is needed. Written text is fed to read_checkpoint_snapshot and written again, and
 * the two texts must match. The reader's own test starts from one readable text and edits it to
 * pin what is accepted and what is refused.
 */
#include "core/services/checkpoints/snapshot_text.h"

#include <gtest/gtest.h>

#include "core/base/hash.h"

namespace mor {
namespace {

Context sample_context() {
  Context c;
  c.id = "c1";
  c.title = "Harbour plan";
  c.next_action = "call the yard";
  return c;
}

// Sets only id and body; kind and state keep the defaults of Entry, which the expected texts below
// show as thought and open.
Entry thought(std::string id, std::string body) {
  Entry e;
  e.id = std::move(id);
  e.body = std::move(body);
  return e;
}

TEST(SnapshotText, EscapesOnlyWhatJsonRequires) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"a\tb", R"("a\tb")"},
      {"a\nb", R"("a\nb")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"unit\x1fsep", R"("unit\u001fsep")"},
      {"del\x7f", "\"del\x7f\""},
      {"a/b", R"("a/b")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xf0\x9f\x8c\x8a wave", "\"\xf0\x9f\x8c\x8a wave\""},
      {"\b\f\r", R"("\b\f\r")"},
      {"bad\xff byte", "\"bad\xef\xbf\xbd byte\""},  // not UTF-8: replaced, so the text still reads
  };
  for (const Case& c : cases) {
    CheckpointSnapshot s;
    s.context.title = c.text;
    const std::string text = snapshot_to_json(s);
    // The key before and the comma after pin the whole value, so an extra or missing escape at
    // either end fails. It also holds title to be the first key of the context.
    EXPECT_NE(text.find("\"context\":{\"title\":" + c.written + ","), std::string::npos) << text;
    auto back = read_checkpoint_snapshot(text);
    ASSERT_TRUE(back) << text;
    // Compares texts rather than titles, because the bad byte does not come back as given: it is
    // read as the replacement character, which is then written unchanged.
    EXPECT_EQ(snapshot_to_json(*back), text);
  }
}

TEST(SnapshotText, WritesEveryKeyInRecordOrderAndInProgressOnlyWhenTrue) {
  CheckpointSnapshot s;
  s.content_hash = "ab";
  s.context = snap_context_of(sample_context());
  s.context.finished = Finished::Completed;
  Entry running = thought("e1", "tidy");
  running.kind = EntryKind::Action;
  running.in_progress = true;
  // The second thought keeps the default kind and is still written under open_actions: the writer
  // takes the lists as filled and does not filter them.
  s.open_actions = {snap_entry_of(running), snap_entry_of(thought("e2", "idle"))};
  Ref r;
  r.id = "r1";
  r.kind = RefKind::Url;
  r.title = "Tide table";
  r.locator = "https://tides.example";
  s.refs = {snap_ref_of(r)};
  EXPECT_EQ(snapshot_to_json(s),
            R"({"v":1,"content_hash":"ab","context":{"title":"Harbour plan","description":"","finished":"completed",)"
            R"("current_state":"","next_action":"call the yard","scratchpad":"","outcome":""},"open_questions":[],)"
            R"("active_decisions":[],"open_actions":[{"id":"e1","kind":"action","body":"tidy","rationale":"",)"
            R"("state":"open","in_progress":true},{"id":"e2","kind":"thought","body":"idle","rationale":"",)"
            R"("state":"open"}],"entries_since_previous":[],"refs":[{"id":"r1","kind":"url","title":"Tide table",)"
            R"("locator":"https://tides.example"}]})");
  // What is written reads back the same.
  auto back = read_checkpoint_snapshot(snapshot_to_json(s));
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(snapshot_to_json(*back), snapshot_to_json(s));
}

TEST(SnapshotText, HashesTheContentTextOfContextThoughtsAndReferences) {
  const Context c = sample_context();
  std::vector<Entry> entries = {thought("e1", "first"), thought("e2", "second")};
  // Resolved, yet expected in the content text: unlike the open lists, the hash covers thoughts in
  // other states too.
  entries[1].state = EntryState::Resolved;
  std::vector<Ref> refs;
  const std::string expected_text =
      R"([{"title":"Harbour plan","description":"","finished":null,"current_state":"","next_action":"call the yard",)"
      R"("scratchpad":"","outcome":""},[{"id":"e1","kind":"thought","body":"first","rationale":"","state":"open"},)"
      R"({"id":"e2","kind":"thought","body":"second","rationale":"","state":"resolved"}],[]])";
  EXPECT_EQ(snapshot_content_text(c, entries, refs), expected_text);
  const std::string hash = snapshot_content_hash(c, entries, refs);
  EXPECT_EQ(hash, sha256_hex(expected_text));

  std::vector<Entry> edited = entries;
  edited[0].body = "firsT";
  EXPECT_NE(snapshot_content_hash(c, edited, refs), hash);
  Ref r;
  r.id = "r1";
  r.locator = "deadbeef";
  std::vector<Ref> more = {r};
  EXPECT_NE(snapshot_content_hash(c, entries, more), hash);
  // Fields the picture does not keep leave the hash alone.
  std::vector<Entry> retimed = entries;
  retimed[0].updated_at = 99;
  retimed[0].rev = 7;
  EXPECT_EQ(snapshot_content_hash(c, retimed, refs), hash);
}

TEST(SnapshotText, ReaderAcceptsWhatTheRulesAllowAndRefusesTheRest) {
  const std::string ok =
      R"({"v":1,"content_hash":"h","context":{"title":"T","description":"","finished":null,"current_state":"",)"
      R"("next_action":"","scratchpad":"","outcome":""},"open_questions":[],"active_decisions":[],)"
      R"("open_actions":[],"entries_since_previous":[{"id":"e","kind":"question","body":"B","rationale":"",)"
      R"("state":"open"}],"refs":[]})";
  // Replaces the first occurrence of `from` in the good text. `from` must occur there: otherwise
  // find gives npos and replace throws std::out_of_range.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = ok;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    const char* what;
    std::string text;
    bool readable;
  };
  // Each refused text differs from the good one by a single edit, so a failure points to one rule.
  // The white space case uses ordinary string literals, so its \n is a real line break.
  const Case cases[] = {
      {"as written", ok, true},
      {"an unknown key", with(R"("outcome":"")", R"("outcome":"","status":"old")"), true},
      {"v 2", with(R"("v":1)", R"("v":2)"), true},
      {"white space around tokens", " " + with(R"("v":1,)", "\"v\" :\n1 ,") + "\n", true},
      {"a key given twice", with(R"("title":"T")", R"("title":"T","title":"U")"), false},
      {"no refs", with(R"(,"refs":[])", ""), false},
      {"v 7.0", with(R"("v":1)", R"("v":7.0)"), false},
      {"state Open", with(R"("state":"open")", R"("state":"Open")"), false},
      {"text after the value", ok + "{}", false},
  };
  for (const Case& c : cases) {
    auto read = read_checkpoint_snapshot(c.text);
    EXPECT_EQ(read.has_value(), c.readable) << c.what;
    // A refused text must fail as a Db error; the guard keeps error() from being called on a text
    // that was read.
    if (!read) {
      EXPECT_EQ(read.error().kind(), ErrorKind::Db) << c.what;
    }
  }
}

}  // namespace
}  // namespace mor
