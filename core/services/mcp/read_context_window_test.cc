/*
 * Checks the windowed form of read_context, which returns whole threads of one context, read from
 * either end, narrowed by filter and time, and continued through a cursor. The fixture prepares a
 * shared context; tests fill it, send JSON arguments and compare the ids, counts and echoed
 * settings of the reply, or the exact refusal text. Creation order matters throughout: tests keep
 * ids in the order the thoughts were made, and positions in that list say where a page must begin
 * and end.
 */
#include <gtest/gtest.h>

#include "core/services/mcp/mcp_test_vault.h"
#include "core/services/notebooks/notebook_operations.h"

namespace mor {
namespace {

using testing::must_exec;

using testing::thought_ids;

class ReadContextWindow : public testing::McpVaultTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first because the calls after it use the base fixture's vault. The
    // description is set so that tests can tell a page that carries it from one that does not.
    McpVaultTest::SetUp();
    ctx_ = shared_context("Harbour survey");
    ASSERT_TRUE(autosave_context(vault_, ctx_, ContextPatch{.description = "Charting the old harbour"}, true));
  }
  // Args come in by value, so writing the id changes only this copy and a paging loop can reuse
  // its own object.
  Json window(Json args) {
    args["id"] = ctx_;
    return ok("read_context", args);
  }
  std::string window_refusal(Json args) {
    args["id"] = ctx_;
    return refusal("read_context", args);
  }
  // Makes n threads of one thought each and returns their ids oldest first. With chars at 0 the
  // bodies are "note 0", "note 1" and so on; otherwise each body is one letter repeated, and i =
  // 26 starts again at a.
  std::vector<std::string> top_level(int n, size_t chars = 0) {
    std::vector<std::string> ids;
    ids.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::string body = chars ? std::string(chars, static_cast<char>('a' + i % 26)) : "note " + std::to_string(i);
      ids.push_back(thought(ctx_, body));
    }
    return ids;
  }
  // Builds the expected cursor from the stored row: creation time, a colon, then the id.
  std::string cursor_of(const std::string& id) {
    return text("SELECT created_at || ':' || id FROM entries WHERE id = '" + id + "'");
  }
  // Half-open: slice(t, 5, 25) is t[5] through t[24], and to may be at most ids.size().
  static std::vector<std::string> slice(const std::vector<std::string>& ids, size_t from, size_t to) {
    return {ids.begin() + static_cast<std::ptrdiff_t>(from), ids.begin() + static_cast<std::ptrdiff_t>(to)};
  }
  std::string ctx_;
};

TEST_F(ReadContextWindow, OrderAloneGivesTheNewestTwentyAndItsCursorReadsOn) {
  const std::vector<std::string> t = top_level(25);
  Json first = window(Json{{"order", "newest"}});
  EXPECT_EQ(first["mode"], "window");
  // The newest twenty are picked but listed oldest first within the page. The cursor is therefore
  // the first id shown, t[5], and the next page takes what lies before it.
  EXPECT_EQ(thought_ids(first), slice(t, 5, 25));
  EXPECT_EQ(first["threads"], 20);
  EXPECT_EQ(first["limit"], 20);
  EXPECT_EQ(first["order"], "newest");
  EXPECT_EQ(first["has_more"], true);
  EXPECT_EQ(first["next_cursor"], cursor_of(t[5]));
  EXPECT_EQ(first["thoughts_total"], 25);
  EXPECT_EQ(first["description"], "Charting the old harbour");
  // Settings that were not given are left out of the reply altogether rather than sent as null or
  // zero.
  for (const char* key : {"filter", "matches", "only_matches", "since", "until", "threads_not_shown_for_size"})
    EXPECT_FALSE(first.contains(key)) << key;

  // Only t[0] to t[4] remain, so the cursor ends as null. The description comes with the first
  // page and is not repeated on one reached by cursor.
  Json rest = window(Json{{"order", "newest"}, {"cursor", first["next_cursor"]}});
  EXPECT_EQ(thought_ids(rest), slice(t, 0, 5));
  EXPECT_EQ(rest["has_more"], false);
  EXPECT_EQ(rest["next_cursor"], nullptr);
  EXPECT_FALSE(rest.contains("description"));

  // From the oldest end the cursor is the last id shown, t[9], and the next page starts at t[10].
  // The limit may change between pages.
  Json oldest = window(Json{{"order", "oldest"}, {"limit", 10}});
  EXPECT_EQ(thought_ids(oldest), slice(t, 0, 10));
  EXPECT_EQ(oldest["next_cursor"], cursor_of(t[9]));
  EXPECT_EQ(thought_ids(window(Json{{"order", "oldest"}, {"limit", 100}, {"cursor", oldest["next_cursor"]}})),
            slice(t, 10, 25));
}

TEST_F(ReadContextWindow, TheBudgetKeepsWholeThreadsFromTheReadingEnd) {
  std::vector<std::string> t;
  // The four smaller threads come to 60,000 characters and fit one page, while 100,000 plus 30,000
  // does not. Five threads are well under the default limit of twenty, so size alone splits the
  // pages.
  for (size_t chars : {10'000, 10'000, 10'000, 30'000, 100'000}) t.push_back(thought(ctx_, std::string(chars, 'w')));
  std::vector<std::vector<std::string>> newest_pages, oldest_pages;
  for (bool oldest : {false, true}) {
    Json args = Json{{"order", oldest ? "oldest" : "newest"}};
    // Ten rounds bound the loop, so a cursor that fails to advance ends in a failed comparison and
    // not in an endless test.
    for (int guard = 0; guard < 10; ++guard) {
      Json reply = window(args);
      (oldest ? oldest_pages : newest_pages).push_back(thought_ids(reply));
      if (reply["next_cursor"].is_null()) {
        EXPECT_EQ(reply["has_more"], false);
        break;
      }
      EXPECT_EQ(reply["has_more"], true);
      args["cursor"] = reply["next_cursor"];
    }
  }
  // Newest first the 100,000 of the newest leave no room for the 30,000 before it.
  EXPECT_EQ(newest_pages, (std::vector<std::vector<std::string>>{{t[4]}, {t[0], t[1], t[2], t[3]}}));
  // The same two groups come out in the other order, as 60,000 plus 100,000 is over the budget
  // too.
  EXPECT_EQ(oldest_pages, (std::vector<std::vector<std::string>>{{t[0], t[1], t[2], t[3]}, {t[4]}}));

  Json first = window(Json{{"order", "newest"}});
  // Counts threads that the limit would have admitted but size kept out, here the four older ones.
  EXPECT_EQ(first["threads_not_shown_for_size"], 4);
  EXPECT_EQ(first["next_cursor"], cursor_of(t[4]));
  EXPECT_EQ(first["threads"], 1);
}

TEST_F(ReadContextWindow, AThreadAboveTheBudgetIsShownAlone) {
  // Root and child make one thread of 130,000 characters. It is returned whole, and even the five
  // characters of the next thread must wait for another page.
  const std::string root = thought(ctx_, std::string(100'000, 'r'));
  const std::string child = thought(ctx_, std::string(30'000, 'c'), root);
  const std::string later = thought(ctx_, "later");
  Json reply = window(Json{{"order", "oldest"}});
  EXPECT_EQ(thought_ids(reply), (std::vector<std::string>{root, child}));
  EXPECT_EQ(reply["threads_not_shown_for_size"], 1);
  // The cursor names the thread's root, not the last thought shown, because positions run over
  // thread heads.
  EXPECT_EQ(reply["next_cursor"], cursor_of(root));
  EXPECT_EQ(thought_ids(window(Json{{"order", "oldest"}, {"cursor", reply["next_cursor"]}})),
            std::vector<std::string>{later});
}

TEST_F(ReadContextWindow, WhatCountsAsASetFilter) {
  question(ctx_, "is the slipway safe?");
  // The first four filters ask for nothing: levels only qualifies other parts, and false or null
  // leaves a part unset. Once a part is set, the echo keeps a given false and a levels of "all",
  // and it turns an object with the single key open and a null value into the plain text "open".
  struct Case {
    Json filter;
    Json echo;  // null: the window reads as unfiltered
  } cases[] = {
      {Json{{"levels", "top"}}, nullptr},
      {Json{{"insights", false}, {"facts", false}, {"notebooks", false}}, nullptr},
      {Json{{"questions", nullptr}}, nullptr},
      {Json::object(), nullptr},
      {Json{{"questions", "open"}}, Json{{"questions", "open"}}},
      {Json{{"questions", Json{{"open", nullptr}}}, {"insights", false}, {"levels", "all"}},
       Json{{"insights", false}, {"levels", "all"}, {"questions", "open"}}},
      {Json{{"facts", true}, {"stray", "considered"}, {"actions", "completed"}},
       Json{{"actions", "completed"}, {"facts", true}, {"stray", "considered"}}},
  };
  for (const Case& c : cases) {
    Json reply = window(Json{{"filter", c.filter}});
    EXPECT_EQ(reply["mode"], "window") << c.filter.dump();
    if (c.echo.is_null()) {
      for (const char* key : {"filter", "matches", "only_matches"}) EXPECT_FALSE(reply.contains(key)) << c.filter.dump();
      // An unset filter counts as no filter, so only_matches has nothing to keep and is refused.
      EXPECT_EQ(window_refusal(Json{{"filter", c.filter}, {"only_matches", true}}),
                "invalid input: `only_matches` needs a `filter`")
          << c.filter.dump();
    } else {
      EXPECT_EQ(reply["filter"], c.echo) << c.filter.dump();
      EXPECT_EQ(reply["only_matches"], false) << c.filter.dump();
      EXPECT_TRUE(reply.contains("matches")) << c.filter.dump();
    }
  }
}

TEST_F(ReadContextWindow, ArgumentRefusals) {
  const std::string t = thought(ctx_, "a note");
  const std::string parts = "questions, actions, insights, facts, stray, notebooks, levels";
  // One text serves each bad value of questions below: wrong case, stray SQL, an array, an object
  // with two keys, or a key whose value is not null. The value sent is not repeated.
  const std::string questions = "invalid input: invalid `filter`: invalid type for field `questions`, expected one of "
                                "open, in_progress, answered";
  // Some rows fix which fault is reported. Alpha precedes zeta in key order, so it is the one
  // named; a bad stray is reported ahead of a bad levels although levels sorts first. A name of 50
  // characters is cut to 40 and an ellipsis.
  struct Case {
    Json args;
    // Equal bounds are refused as well, since no head could lie between them. A cursor of time,
    // colon and id counts as a window argument and so clashes with branch, while a bare number
    // such as 3 belongs to the paged reading and clashes with order.
    std::string refusal;
  } cases[] = {
      {Json{{"filter", "open"}}, "invalid input: `filter` must be an object"},
      {Json{{"filter", Json::array()}}, "invalid input: `filter` must be an object"},
      {Json{{"filter", Json{{"zeta", 1}, {"Alpha", 1}, {"questions", "open"}}}},
       "invalid input: `filter` has no part `Alpha` (it takes: " + parts + ")"},
      {Json{{"filter", Json{{std::string(50, 'k'), 1}}}},
       "invalid input: `filter` has no part `" + std::string(40, 'k') + "\u2026` (it takes: " + parts + ")"},
      {Json{{"filter", Json{{"questions", "open' OR 1=1"}}}}, questions},
      {Json{{"filter", Json{{"questions", "OPEN"}}}}, questions},
      {Json{{"filter", Json{{"questions", Json{{"open", Json{{"x", 1}}}}}}}}, questions},
      {Json{{"filter", Json{{"questions", Json{{"open", nullptr}, {"answered", nullptr}}}}}}, questions},
      {Json{{"filter", Json{{"questions", Json::array({"open"})}}}}, questions},
      {Json{{"filter", Json{{"actions", "done"}}}},
       "invalid input: invalid `filter`: invalid type for field `actions`, expected one of open, completed"},
      {Json{{"filter", Json{{"insights", "true"}}}},
       "invalid input: invalid `filter`: invalid type for field `insights`, expected a boolean"},
      {Json{{"filter", Json{{"levels", 1}, {"stray", "maybe"}}}},
       "invalid input: invalid `filter`: invalid type for field `stray`, expected one of open, considered"},
      {Json{{"only_matches", "yes"}}, "invalid input: `only_matches` must be true or false"},
      {Json{{"order", "sideways"}}, "invalid input: `order` is \"newest\" (the default) or \"oldest\""},
      {Json{{"order", ""}}, "invalid input: `order` must be non-empty text"},
      {Json{{"order", "newest"}, {"limit", 120}}, "invalid input: `limit` must be a whole number from 1 to 100"},
      {Json{{"since", "2026-12-01"}, {"until", "2026-12-01"}}, "invalid input: `since` must be earlier than `until`"},
      {Json{{"since", 5}, {"until", 4}}, "invalid input: `since` must be earlier than `until`"},
      {Json{{"until", "2026-12-01T24:00"}},
       "invalid input: `until` must be milliseconds since the epoch or UTC text like 2026-12-01 or "
       "2026-12-01T09:30:00Z"},
      {Json{{"order", "newest"}, {"branch", t}},
       "invalid input: `branch` cannot be combined with `filter`, `order`, `since`, `until` or `only_matches`"},
      {Json{{"cursor", "5:" + t}, {"branch", t}},
       "invalid input: `branch` cannot be combined with `filter`, `order`, `since`, `until` or `only_matches`"},
      {Json{{"order", "oldest"}, {"cursor", "3"}},
       "invalid input: `cursor` is a whole-context page number; with a window argument use the next_cursor of a "
       "window"},
      {Json{{"cursor", "soon:" + t}}, "invalid input: not a position in a stream: soon:" + t},
      {Json{{"cursor", "12:"}}, "invalid input: not a position in a stream: 12:"},
  };
  for (const Case& c : cases) EXPECT_EQ(window_refusal(c.args), c.refusal) << c.args.dump();
  // A filter naming a part twice never reaches the tool: the request's reader refuses it.
  EXPECT_FALSE(parse_json_strict(R"({"id":"x","filter":{"questions":"open","questions":"answered"}})"));
  // branch given as null is no branch.
  EXPECT_EQ(thought_ids(window(Json{{"order", "newest"}, {"branch", nullptr}})), std::vector<std::string>{t});
}

TEST_F(ReadContextWindow, TimeBoundsTakeHeadsFromSinceUpToUntil) {
  const int64_t march_second = 1'772'409'600'000;  // 2026-03-02, which 2026-02-30 counts on to
  // The heads sit one millisecond before the bound, on it, and one second after it, so each edge
  // of the window has a thought lying exactly on it.
  const std::string before = thought(ctx_, "before", std::nullopt, EntryKind::Thought, march_second - 1);
  const std::string at = thought(ctx_, "at", std::nullopt, EntryKind::Thought, march_second);
  const std::string after = thought(ctx_, "after", std::nullopt, EntryKind::Thought, march_second + 1000);
  // February 2026 has 28 days, so day 30 runs on by two to 2 March. A head on since is taken and
  // one on until is not: "at" is kept and "after" is left out.
  Json reply = window(Json{{"since", "2026-02-30"}, {"until", march_second + 1000}});
  EXPECT_EQ(thought_ids(reply), std::vector<std::string>{at});
  // Bounds are echoed in milliseconds even when they were sent as text.
  EXPECT_EQ(reply["since"], march_second);
  EXPECT_EQ(reply["until"], march_second + 1000);
  EXPECT_EQ(thought_ids(window(Json{{"since", "2026-03-02T00:00:00.001Z"}})), std::vector<std::string>{after});
  (void)before;
}

TEST_F(ReadContextWindow, OnlyMatchesKeepsEachMatchWithItsAnchors) {
  // Thread r holds q with x under it, then i, which answers q, and y; thread s holds j; u stands
  // alone. Only i and j are insights.
  const std::string r = thought(ctx_, "the breakwater");
  const std::string q = question(ctx_, "will it hold a winter storm?", r);
  const std::string x = thought(ctx_, "side remark", q);
  const std::string i = thought(ctx_, "it held in 1987", r, EntryKind::Insight);
  link_answer(i, q);
  const std::string y = thought(ctx_, "another remark", r);
  const std::string s = thought(ctx_, "the slipway");
  const std::string j = thought(ctx_, "rails are sound", s, EntryKind::Insight);
  const std::string u = thought(ctx_, "unrelated");

  Json only = window(Json{{"filter", Json{{"insights", true}}}, {"only_matches", true}, {"order", "oldest"}});
  // The match i keeps r and the question q it answers, and j keeps s. The remarks x and y are
  // neither matches nor anchors, so they drop out.
  EXPECT_EQ(thought_ids(only), (std::vector<std::string>{r, q, i, s, j}));
  EXPECT_EQ(only["matches"], 2);
  EXPECT_EQ(only["threads"], 2);
  EXPECT_EQ(only["only_matches"], true);
  std::vector<std::string> marked;
  for (const Json& t : only["thoughts"])
    if (t.value("match", false)) marked.push_back(t["id"]);
  EXPECT_EQ(marked, (std::vector<std::string>{i, j}));
  EXPECT_EQ(only["thoughts"][2]["depth"], 2);
  EXPECT_EQ(only["thoughts"][2]["answers"], q);

  Json all = window(Json{{"filter", Json{{"insights", true}}}, {"order", "oldest"}});
  // Without only_matches the filter still chooses threads: r and s come whole because each holds
  // an insight, and u is left out.
  EXPECT_EQ(thought_ids(all), (std::vector<std::string>{r, q, x, i, y, s, j}));
  EXPECT_EQ(all["matches"], 2);
  EXPECT_EQ(thought_ids(window(Json{{"order", "oldest"}})), (std::vector<std::string>{r, q, x, i, y, s, j, u}));
}

TEST_F(ReadContextWindow, LevelsTopMarksOnlyTheTopOfEachThread) {
  const std::string q0 = question(ctx_, "where do the currents run?");
  const std::string q1 = question(ctx_, "and at neap tide?", q0);
  const std::string t = thought(ctx_, "the lighthouse");
  const std::string q2 = question(ctx_, "who lit it last?", t);
  // Both parts must hold for a question here: q1 and q2 are open questions but lie below a head,
  // and t is a head but no question.
  Json reply = window(Json{{"filter", Json{{"questions", "open"}, {"levels", "top"}}}, {"order", "oldest"}});
  std::vector<std::string> marked;
  for (const Json& each : reply["thoughts"])
    if (each.value("match", false)) marked.push_back(each["id"]);
  EXPECT_EQ(marked, std::vector<std::string>{q0});
  EXPECT_EQ(reply["matches"], 1);
  EXPECT_EQ(reply["filter"], (Json{{"levels", "top"}, {"questions", "open"}}));
  Json every_level = window(Json{{"filter", Json{{"questions", "open"}}}, {"order", "oldest"}});
  // Without levels, q1 and q2 are marked too. The number counts thoughts, not threads: three
  // matches in two threads.
  EXPECT_EQ(every_level["matches"], 3);
  (void)q1;
  (void)q2;
}

TEST_F(ReadContextWindow, LevelsTopStillMarksThoughtsInNotebooksAtAnyDepth) {
  const std::string q0 = question(ctx_, "where do the currents run?");
  const std::string deep_question = question(ctx_, "and at neap tide?", q0);
  const std::string t = thought(ctx_, "the lighthouse");
  const std::string filed = thought(ctx_, "its keeper's log", t);
  auto notebook = create_notebook(vault_, std::nullopt);
  ASSERT_TRUE(notebook) << notebook.error().display();
  ASSERT_TRUE(link_notebook_thought(vault_, *notebook, filed));
  // The parts join as alternatives, since q0 is in no notebook and filed is no question, yet both
  // are marked. A levels of "top" restrains the question part alone: filed lies below t and still
  // counts, while deep_question does not.
  Json reply = window(Json{{"filter", Json{{"questions", "open"}, {"notebooks", true}, {"levels", "top"}}},
                           {"order", "oldest"}});
  std::vector<std::string> marked;
  for (const Json& each : reply["thoughts"])
    if (each.value("match", false)) marked.push_back(each["id"]);
  EXPECT_EQ(marked, (std::vector<std::string>{q0, filed}));
  EXPECT_EQ(reply["matches"], 2);
  (void)deep_question;
}

TEST_F(ReadContextWindow, AnEmptyWindowPointsNowhere) {
  const std::vector<std::string> t = top_level(3);
  // Each row empties the window in its own way: a start later than the thoughts, a position at
  // time 0 with nothing older to read in the default newest order, and a filter that no thought
  // meets.
  for (const Json& args : {Json{{"since", "2099-01-01"}}, Json{{"cursor", "0:first"}},
                           Json{{"filter", Json{{"facts", true}}}, {"only_matches", true}}}) {
    Json reply = window(args);
    EXPECT_EQ(reply["threads"], 0) << args.dump();
    EXPECT_EQ(reply["thoughts"], Json::array()) << args.dump();
    EXPECT_EQ(reply["has_more"], false) << args.dump();
    EXPECT_EQ(reply["next_cursor"], nullptr) << args.dump();
    // The total covers the whole context, not the window, so it stays at 3.
    EXPECT_EQ(reply["thoughts_total"], 3) << args.dump();
  }
}

TEST_F(ReadContextWindow, ACursorWhoseThoughtWasDeletedIsStillAPosition) {
  const std::vector<std::string> t = top_level(4);
  const std::string cursor = cursor_of(t[2]);
  ASSERT_TRUE(delete_entry(vault_, t[2]));
  Json reply = window(Json{{"order", "newest"}, {"cursor", cursor}});
  // The cursor is a place in the order, not a row to look up, so t[0] and t[1] still lie before
  // it. The deleted thought leaves the total, which drops from 4 to 3.
  EXPECT_EQ(thought_ids(reply), slice(t, 0, 2));
  EXPECT_EQ(reply["thoughts_total"], 3);
}

}  // namespace
}  // namespace mor
