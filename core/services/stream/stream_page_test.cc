/*
 * Checks how a stream's cursors, pages, threads, links and marks are read, by writing rows with
 * the fixture's helpers and reading them back through stream_page. Pages are often flattened to
 * one string of ids and flags, so that wrong content, order or flags all show in one comparison.
 * Numbered roots, whose times rise with their numbers, let the paging tests compute what they
 * expect. The thread and link tests also compare the page with a second, separate reading of the
 * same rows, and the last test looks at the query plans instead of the results.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>
#include <tuple>

#include "core/services/stream/stream_cursor.h"
#include "core/services/stream/stream_fixture.h"
#include "core/services/thoughts/entry_json.h"
#include "core/testing/plan_trace.h"

namespace mor {
namespace {

using testing::must_exec;

TEST(StreamCursor, ReadsATimeAColonAndAnId) {
  struct Case {
    std::string text;
    bool ok;
    int64_t at;
    std::string id;
  };
  // The text is split at the first colon, so an id may contain more of them. The time takes one
  // optional sign and must fit in int64: the largest value is read and one more is refused.
  // Neither the digits nor the id may be missing.
  const Case cases[] = {
      {"42:abc:def", true, 42, "abc:def"},
      {"-5:x", true, -5, "x"},
      {"+7:y", true, 7, "y"},
      {"9223372036854775807:z", true, INT64_MAX, "z"},
      {"abc", false, 0, ""},
      {":x", false, 0, ""},
      {"+:x", false, 0, ""},
      {"-:x", false, 0, ""},
      {"12:", false, 0, ""},
      {"9223372036854775808:x", false, 0, ""},
      {"1 2:x", false, 0, ""},
      {"+-3:x", false, 0, ""},
  };
  for (const auto& c : cases) {
    auto p = parse_stream_cursor(c.text);
    // An assertion rather than an expectation, since the lines below use the value or the error
    // according to it.
    ASSERT_EQ(p.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p->created_at, c.at) << c.text;
      EXPECT_EQ(p->id, c.id) << c.text;
    } else {
      EXPECT_EQ(p.error().kind(), ErrorKind::Invalid);
      EXPECT_EQ(p.error().text(), "not a position in a stream: " + c.text);
    }
  }
  EXPECT_EQ(stream_cursor(-5, "x"), "-5:x");
}

class StreamPaging : public testing::StreamTest {
 protected:
  // Roots r01 … rNN, one a minute.
  void roots(int n) {
    // Distinct times alone decide the order here.
    for (int i = 1; i <= n; ++i) thought(name(i), i * int64_t{60'000});
  }
  // Padded to two digits only, so from r100 on the names no longer sort as numbers; the rising
  // times keep the roots in order.
  static std::string name(int i) { return (i < 10 ? "r0" : "r") + std::to_string(i); }
  // The cursor of root i, whether or not it was written: at(10) is "600000:r10".
  static std::string at(int i) { return stream_cursor(i * int64_t{60'000}, name(i)); }
  // "rA…rB" for a run of roots, then the flags.
  static std::string run(int from, int to, bool older, bool newer) {
    // Must follow the format of shown() exactly: run(2, 4, true, true) is "r02 r03 r04 older
    // newer".
    std::string out;
    for (int i = from; i <= to; ++i) out += name(i) + " ";
    return out + (older ? "older" : "-") + " " + (newer ? "newer" : "-");
  }
};

TEST_F(StreamPaging, PagesAroundBeforeAfterAndAtTheEnds) {
  roots(20);
  struct Case {
    std::string name;
    StreamQuery query;
    std::string shown;
  };
  // With limit 1, around still takes one root on each side of the split, hence r10 and r11. Around
  // the last root nothing follows, so all six come from before. The range case asks for far more
  // than it can hold and still has neither flag, because roots outside the range do not count.
  const Case cases[] = {
      {"the latest", {.limit = 5}, run(16, 20, true, false)},
      {"the oldest", {.oldest = true, .limit = 5}, run(1, 5, false, true)},
      {"oldest false is the latest", {.oldest = false, .limit = 3}, run(18, 20, true, false)},
      {"around the 10th", {.around = at(10), .limit = 6}, run(8, 13, true, true)},
      {"around the 2nd", {.around = at(2), .limit = 6}, run(1, 6, false, true)},
      {"around the last", {.around = at(20), .limit = 6}, run(15, 20, true, false)},
      {"around with one", {.around = at(10), .limit = 1}, run(10, 11, true, true)},
      {"before", {.before = at(5), .limit = 3}, run(2, 4, true, true)},
      {"after", {.after = at(17), .limit = 10}, run(18, 20, true, false)},
      {"before decides over after", {.before = at(5), .after = at(10), .limit = 2}, run(3, 4, true, true)},
      {"around decides over both", {.before = at(5), .after = at(10), .around = at(15), .limit = 2}, run(15, 16, true, true)},
      {"limit 0 is one", {.limit = 0}, run(20, 20, true, false)},
      {"limit -5 is one", {.limit = -5}, run(20, 20, true, false)},
      {"a range", {.oldest = true, .limit = 100, .created_from = 3 * 60'000, .created_before = 6 * 60'000},
       run(3, 5, false, false)},
      {"an empty page before the first", {.before = at(1)}, "- newer"},
      {"an empty page after the last", {.after = at(20)}, "older -"},
      {"a context with nothing", {.context_id = "nobody"}, "- -"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.query), c.shown) << c.name;

  // Unlike an ignored cursor, the one that decides the mode must be readable.
  auto bad = page({.before = "yesterday"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "not a position in a stream: yesterday");
  // Only the cursor that is used is read.
  EXPECT_EQ(shown({.before = at(3), .after = "junk", .limit = 1}), run(2, 2, true, true));
}

TEST_F(StreamPaging, AHundredAtATimeUpToFiveHundred) {
  // Enough for two full default pages and a third, of fifty, that ends the stream.
  roots(250);
  EXPECT_EQ(shown({.oldest = true}), run(1, 100, false, true));
  EXPECT_EQ(shown({.after = at(100)}), run(101, 200, true, true));
  EXPECT_EQ(shown({.after = at(200)}), run(201, 250, true, false));
  // One statement adds r251 to r600 with the same names and spacing as roots(), so there are more
  // than 500 and the limit does the cutting.
  must_exec(db(), "WITH RECURSIVE n(i) AS (SELECT 251 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                  "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                  "SELECT 'r' || i, 'c1', 'thought', 'more', i * 60000, 1 FROM n");
  auto big = page({.limit = 1000});
  ASSERT_TRUE(big);
  // These roots have nothing beneath them, so the number of entries is the number of roots.
  EXPECT_EQ(big->entries.size(), 500u);
  EXPECT_EQ(page({})->entries.size(), 100u);
}

TEST_F(StreamPaging, EqualTimesAreOrderedById) {
  // Written out of id order, so that insertion order cannot pass for the right one.
  thought("b", 5);
  thought("a", 5);
  thought("c", 5);
  EXPECT_EQ(shown({.limit = 2}), "b c older -");
  // The cursor shares its time with all three thoughts. Comparing times alone would find nothing
  // before it; comparing the id as well finds a.
  EXPECT_EQ(shown({.before = stream_cursor(5, "b"), .limit = 2}), "a - newer");
}

class StreamRoots : public testing::StreamTest {};

TEST_F(StreamRoots, ThreadsComeWholeAndOnlyTopThoughtsAreRoots) {
  // One thread of every sort of tie: an answer to q, a child of q, and a child of that child.
  thought("q", 10, "", "question");
  answer("ans", 11, "q");
  thought("child", 12, "q");
  thought("deep", 13, "child");
  thought("orphan-parent", 14);
  // Its parent is removed next, which puts it at the top. The answer to q2 becomes a root in the
  // same way when its question goes.
  thought("orphan", 15, "orphan-parent");
  remove("entries", "orphan-parent");
  thought("q2", 16, "", "question");
  answer("lost-answer", 17, "q2");
  remove("entries", "q2");
  // Stands in the other context, so it must not be on the page, though a link from deep reaches
  // it.
  thought("elsewhere", 18, "", "thought", "open", "c2");
  link("cross", "deep", "related", "elsewhere", 20);
  link("to-gone", "child", "related", "orphan-parent", 21);

  auto p = page({.limit = 10});
  ASSERT_TRUE(p) << p.error().display();
  std::string ids;
  for (const Entry& e : p->entries) ids += e.id + " ";
  // The answer and the child come with their question; the orphan and the lost answer are roots.
  EXPECT_EQ(ids, "q ans child deep orphan lost-answer ");
  // The limit counts roots, and the thread of q is now the older part.
  EXPECT_EQ(shown({.limit = 2}), "orphan lost-answer older -");

  std::string links;
  for (const LinkView& l : p->links) links += l.link.id + " ";
  // The link to a thought of another context is there; one whose end is gone is not.
  EXPECT_EQ(links, "ans-ans cross ");
}

TEST_F(StreamRoots, EachLinkEndIsWhatItsOwnLookupGives) {
  thought("t", 10);
  thought("u", 11, "t");
  thought("far", 12, "", "question", "open", "c2");
  thought("far-gone", 13, "", "thought", "open", "c2");
  remove("entries", "far-gone");
  // Leading blank space and a second line, so the label has to be picked out of the body and not
  // merely copied.
  must_exec(db(), "UPDATE entries SET body = '\n  first line of a longer body\nsecond' WHERE id = 'far'");
  link("t-u", "t", "related", "u", 20);
  link("u-far", "u", "related", "far", 21);
  // far is met at the start of this link and at the end of two others, so one remembered end has
  // to serve both directions.
  link("far-t", "far", "cites", "t", 22);
  link("t-far-again", "t", "related", "far", 23);
  link("t-gone", "t", "related", "far-gone", 24);
  // No row was ever written for this id, unlike far-gone, whose row is still there but removed.
  link("t-nowhere", "t", "related", "never-there", 25);
  // An end that is not an entry, which the page cannot fill from thoughts it has read.
  must_exec(db(), "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES "
                  "('t-ctx', 'entry', 't', 'context', 'c2', 'related', 26, 1)");
  auto p = page({});
  ASSERT_TRUE(p) << p.error().display();
  std::string ids;
  for (const LinkView& l : p->links) {
    ids += l.link.id + " ";
    for (const auto& [end, type, id] : {std::tuple{&l.from, l.link.from_type, l.link.from_id},
                                        std::tuple{&l.to, l.link.to_type, l.link.to_id}}) {
      // A new cache for every end makes the lookup go to the database, so it cannot echo what the
      // page worked out.
      LinkEndCache fresh;
      auto alone = lookup_link_end(fresh, db(), type, id);
      // Two conditions: the lookup itself succeeded, and it found a live end.
      ASSERT_TRUE(alone && *alone) << id;
      EXPECT_EQ(end->label, (*alone)->label) << id;
      EXPECT_EQ(end->context_id, (*alone)->context_id) << id;
      EXPECT_EQ(end->kind, (*alone)->kind) << id;
      EXPECT_EQ(end->id, id);
    }
  }
  // The ends that are gone or never were leave their links out.
  EXPECT_EQ(ids, "t-u u-far far-t t-far-again t-ctx ");
  // Links are ordered by created_at, so index 1 is u-far at 21, after t-u at 20.
  EXPECT_EQ(p->links[1].to.label, "first line of a longer body");
}

TEST_F(StreamRoots, RootsReadWithThePageAreWalkedDownOnlyWhereSomethingIsBeneath) {
  // Roots one a minute, each with what lies beneath it (or seems to).
  const std::vector<std::string> roots = {"plain", "parent", "dead-kid", "asked", "asked-far", "unlinked-ask",
                                          "moved-kid", "chain", "after-gone", "marked"};
  int64_t at = 0;
  // `at` is raised before it is used, so the first root stands at 60000 and the tenth at 600000.
  // asked and asked-far are the questions.
  for (const std::string& r : roots) thought(r, at += 60'000, "", r.starts_with("ask") ? "question" : "thought");
  // Children are placed a millisecond or so after their root, here at 120001, so each thread sits
  // between its root and the next one.
  thought("kid", 60'000 * 2 + 1, "parent");
  thought("gone-kid", 60'000 * 3 + 1, "dead-kid");
  // The root keeps a child row that is not live, so it must come alone.
  remove("entries", "gone-kid");
  answer("reply", 60'000 * 4 + 1, "asked");
  thought("far-reply", 5, "", "thought", "open", "c2");
  // The answer is live but in the other context, so it does not join the thread.
  link("ans-far", "far-reply", "answers", "asked-far");
  answer("unlinked", 60'000 * 6 + 1, "unlinked-ask");
  // Both thoughts stay and only the link goes, which makes unlinked a root of its own.
  remove("links", "ans-unlinked");
  thought("elsewhere-kid", 60'000 * 7 + 1, "moved-kid");
  // The child still names its parent, but from another context, so it counts as not beneath it.
  must_exec(db(), "UPDATE entries SET context_id = 'c2' WHERE id = 'elsewhere-kid'");
  thought("c-1", 60'000 * 8 + 1, "chain");
  thought("c-2", 60'000 * 8 + 2, "c-1");
  // Three steps down, and by both kinds of tie: two children and then an answer.
  answer("c-3", 60'000 * 8 + 3, "c-2");
  thought("lost", 60'000 * 9 + 1, "after-gone");
  thought("under-lost", 60'000 * 9 + 2, "lost");
  remove("entries", "lost");  // its child stands at the top again
  // A related link puts nothing beneath a root, so marked still stands alone.
  link("rel", "marked", "related", "kid");
  notebook("nb", "marked");
  // The same notebook on a second thought. Marks thus lie on a lone root and on thoughts found by
  // walking down, and both ways of reading must carry them.
  notebook("nb", "c-2");
  must_exec(db(), "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, "
                  "updated_at) VALUES ('h1', 'reply', 0, 4, 'text', 'yellow', 1, 1)");
  // The ten roots above and the two thoughts that lost what held them, twelve in all.
  const std::set<std::string> all_roots = [&] {
    std::set<std::string> out(roots.begin(), roots.end());
    out.insert({"unlinked", "under-lost"});
    return out;
  }();

  // Every page of two or three roots, against the same roots' threads read by their ids.
  std::vector<StreamQuery> queries = {{.limit = 3}, {.oldest = true, .limit = 3}};
  for (const std::string& r : all_roots) {
    auto row = get_entry(db(), r);
    ASSERT_TRUE(row) << r;
    const std::string cursor = stream_cursor(row->created_at, r);
    // Six queries for each of the twelve roots, and the two above, make 74 pages. They start and
    // end at different places, so lone roots and roots with threads are mixed in many ways.
    for (int64_t limit : {2, 3}) {
      queries.push_back({.around = cursor, .limit = limit});
      queries.push_back({.before = cursor, .limit = limit});
      queries.push_back({.after = cursor, .limit = limit});
    }
  }
  // Without a separate reader, the vault's main connection is used.
  sql::Connection& reader = vault_.shared->reader ? *vault_.shared->reader : db();
  for (const StreamQuery& q : queries) {
    auto p = page(q);
    ASSERT_TRUE(p) << p.error().display();
    std::vector<std::string> shown_roots;
    // A page does not say which of its entries are roots, so they are picked out by name; a root
    // left out of all_roots would make the comparison fail.
    for (const Entry& e : p->entries)
      if (all_roots.contains(e.id)) shown_roots.push_back(e.id);
    // This path walks down from every root by id, whatever the page did with roots that have
    // nothing beneath them. Comparing the JSON covers the marks as well as the order.
    auto threads = load_threads(reader, "c1", shown_roots);
    ASSERT_TRUE(threads) << threads.error().display();
    EXPECT_EQ(dump_compact(entries_json(p->entries)), dump_compact(entries_json(*threads)))
        << "around " << q.around.value_or("-") << " before " << q.before.value_or("-") << " after "
        << q.after.value_or("-") << " limit " << q.limit.value_or(0);
  }
  // What each root brings with it, once.
  EXPECT_EQ(shown({.oldest = true, .limit = 20}),
            "plain parent kid dead-kid asked reply asked-far unlinked-ask unlinked moved-kid chain c-1 c-2 c-3 "
            "after-gone under-lost marked - -");
}

TEST_F(StreamRoots, ThoughtsCarryHighlightsAndNotebooks) {
  thought("t", 10);
  thought("u", 11);
  must_exec(db(), "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, "
                  "updated_at) VALUES ('h1', 't', 0, 4, 'text', 'yellow', 1, 1)");
  // Written later-first, so the order checked below cannot come from the order of insertion.
  notebook("nb-b", "t", 5);
  notebook("nb-a", "t", 2);
  // The earliest of the three, so it would come first if a removed notebook were still listed.
  notebook("nb-gone", "t", 1);
  remove("explorations", "nb-gone");
  // Two notes in one notebook, for the count checked below; they must not make nb-a appear twice.
  must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
                  "VALUES ('n1', 'nb-a', 'x', 'y', 0, 1, 1), ('n2', 'nb-a', 'x', 'y', 1, 1, 1)");
  auto p = page({});
  ASSERT_TRUE(p) << p.error().display();
  ASSERT_EQ(p->entries.size(), 2u);
  const Entry& t = p->entries[0];
  ASSERT_EQ(t.highlights.size(), 1u);
  EXPECT_EQ(t.highlights[0].id, "h1");
  ASSERT_EQ(t.explorations.size(), 2u);
  EXPECT_EQ(t.explorations[0].id, "nb-a");  // the older notebook first
  EXPECT_EQ(t.explorations[0].notes, 2);
  EXPECT_EQ(t.explorations[1].id, "nb-b");
  EXPECT_TRUE(p->entries[1].highlights.empty());
  EXPECT_EQ(stream_page_json(*p)["older"], false);
  // A thought in no notebook has an empty array, not a missing member.
  EXPECT_EQ(dump_compact(stream_page_json(*p)["entries"][1]["explorations"]), "[]");
}

TEST_F(StreamRoots, ThePageReadsThroughItsIndexes) {
  thought("q", 10, "", "question");
  answer("a", 11, "q");
  notebook("nb", "a");
  // The trace has to be set on the connection that the page is read with.
  sql::Connection& reader = vault_.shared->reader ? *vault_.shared->reader : db();
  std::string plans = testing::traced_plans(reader, [&] {
    // A failed assertion here leaves only the lambda, and the test goes on to the plan checks.
    ASSERT_TRUE(page({.filter = StreamFilter{.questions = QuestionFilter::Open, .notebooks = true}}));
  });
  // A filtered page finds its roots through the kinds its values name; a plain one walks the context by time.
  for (std::string_view index : {"read_entries_by_kind", "read_answers_to", "links_to", "links_from",
                                 "exploration_thought_links_by_thought"})
    EXPECT_NE(plans.find(index), std::string::npos) << index << " is not used:\n" << plans;
  // The newline is part of the pattern: a scan that goes through an index has more text after the
  // name and does not match.
  EXPECT_EQ(plans.find("SCAN e\n"), std::string::npos) << plans;  // no thought is found by a full scan
  EXPECT_EQ(plans.find("SCAN o\n"), std::string::npos) << plans;  // nor the one at a link's other end
  // Read again without a filter, because the plain source finds its roots by another query with
  // its own index.
  plans = testing::traced_plans(reader, [&] { ASSERT_TRUE(page({})); });
  EXPECT_NE(plans.find("entries_by_context_time"), std::string::npos) << plans;
  EXPECT_EQ(plans.find("SCAN e\n"), std::string::npos) << plans;
}

}  // namespace
}  // namespace mor
