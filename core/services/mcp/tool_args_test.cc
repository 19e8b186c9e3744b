/*
 * Checks the shared argument readers against JSON text, and then the frame that runs a tool call
 * and logs it. The reader tests turn each case's text into a Json, call one or two readers and
 * compare a single string, which is either the value read or the displayed refusal, so the exact
 * wording of the messages is fixed here too. The ToolFrame tests make calls against a vault and
 * read the access log back with SQL, because a call has to leave the right row as well as the
 * right answer. Lengths are tested from both sides of the log: what the client is told and what is
 * stored.
 */
#include "core/services/mcp/tool_args.h"

#include <gtest/gtest.h>

#include "core/services/mcp/mcp_test_vault.h"
#include "core/services/mcp/time_arg.h"

namespace mor {
namespace {

using testing::must_exec;

// Arguments as a client's JSON text reads, so 2.0 and 1e1 keep the form they were written in.
Json args_of(std::string_view text) {
  // A text that does not parse marks the test as failed but lets the table run on with a default
  // Json, so one mistyped case does not hide the results of the others.
  auto parsed = parse_json_strict(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : Json();
}

// Success folds into the word ok, so a table needs one expected string for both outcomes. The text
// from display() carries the kind of error as a prefix, such as "invalid input: ", so a wrong kind
// fails as surely as wrong wording.
std::string refusal_of(const Status& s) { return s ? std::string("ok") : s.error().display(); }
template <class T>
std::string refusal_of(const Result<T>& r) {
  return r ? std::string("ok") : r.error().display();
}

// Two orders meet in these messages. The unknown key is picked in byte order, so
// {"zeta":1,"alpha":2} names alpha although zeta is written first, while the list of known keys
// keeps the order in which the tool passed it.
TEST(ToolArgs, CheckArgumentsNamesTheFirstUnknownKeyInByteOrder) {
  // At 100 characters the key is well past the cut at 40, so the message shows 40 of them and an
  // ellipsis. The key with a line break shows the other way of shortening: it ends at the break,
  // as "line one", and gets no ellipsis.
  const std::string long_key(100, 'b');
  struct Case {
    std::string args;
    std::string expected;
  } cases[] = {
      {"null", "ok"},
      {"{}", "ok"},
      {R"({"query":"x","limit":3})", "ok"},
      {"[]", "invalid input: the arguments must be an object"},
      {"\"query\"", "invalid input: the arguments must be an object"},
      {R"({"zeta":1,"alpha":2})",
       "invalid input: search has no argument `alpha` (it takes: query, limit, context_id, notebook_id)"},
      // Upper case sorts before lower case, byte by byte.
      {R"({"limit":1,"Zed":1,"apple":1})",
       "invalid input: search has no argument `Zed` (it takes: query, limit, context_id, notebook_id)"},
      {R"({"unknown":null})",
       "invalid input: search has no argument `unknown` (it takes: query, limit, context_id, notebook_id)"},
      {"{\"" + long_key + "\":1}", "invalid input: search has no argument `" + std::string(40, 'b') +
                                       "\u2026` (it takes: query, limit, context_id, notebook_id)"},
      {R"({"line one\nline two":1})",
       "invalid input: search has no argument `line one` (it takes: query, limit, context_id, notebook_id)"},
  };
  // The known keys are passed unsorted on purpose for the check: sorted, context_id would come
  // first, and the expected texts would no longer match.
  for (const Case& c : cases)
    EXPECT_EQ(refusal_of(check_arguments(args_of(c.args), "search", {"query", "limit", "context_id", "notebook_id"})),
              c.expected)
        << c.args;
}

// Both readers run over the same inputs because they part ways just on absence. For {} and for a
// null id the required reader refuses and the optional one gives none; for 7 or a blank string
// both refuse, each in its own words. The last case shows that outer spaces count neither as blank
// nor as something to trim: "  ctx 1 " comes back whole.
TEST(ToolArgs, TextReaders) {
  struct Case {
    std::string args;
    std::string required;
    std::string optional;
  } cases[] = {
      {"{}", "invalid input: `id` is required", "none"},
      {"null", "invalid input: `id` is required", "none"},
      {R"({"id":null})", "invalid input: `id` is required", "none"},
      {R"({"id":7})", "invalid input: `id` is required", "invalid input: `id` must be non-empty text"},
      {R"({"id":" \t\n"})", "invalid input: `id` is required", "invalid input: `id` must be non-empty text"},
      // U+3000 is white space too.
      {"{\"id\":\"\u3000\"}", "invalid input: `id` is required", "invalid input: `id` must be non-empty text"},
      {R"({"id":{"a":1}})", "invalid input: `id` is required", "invalid input: `id` must be non-empty text"},
      {R"({"id":["a"]})", "invalid input: `id` is required", "invalid input: `id` must be non-empty text"},
      {R"({"id":"  ctx 1 "})", "  ctx 1 ", "  ctx 1 "},
  };
  for (const Case& c : cases) {
    const Json args = args_of(c.args);
    auto required = required_text_arg(args, "id");
    EXPECT_EQ(required ? *required : required.error().display(), c.required) << c.args;
    auto optional = optional_text_arg(args, "id");
    // An empty optional is written as the word none, which keeps it apart from a refusal. No case
    // sends that word as its text, so the two cannot be confused.
    EXPECT_EQ(optional ? optional->value_or("none") : optional.error().display(), c.optional) << c.args;
  }
}

// The maximum of 150 is tried on both sides of each end: 1 and 150 pass, 0 and 151 do not. 2.0 and
// 1e1 are whole in value and within range, yet refused for the way they are written.
// 18446744073709551615 does not fit a signed 64-bit integer and must be refused before a
// conversion could turn it into another number.
TEST(ToolArgs, LimitIsAWholeNumberWithinTheToolsMaximum) {
  const std::string refused = "invalid input: `limit` must be a whole number from 1 to 150";
  struct Case {
    std::string args;
    std::string expected;
  } cases[] = {
      {"{}", "none"},
      {R"({"limit":null})", "none"},
      {R"({"limit":1})", "1"},
      {R"({"limit":150})", "150"},
      {R"({"limit":151})", refused},
      {R"({"limit":0})", refused},
      {R"({"limit":-1})", refused},
      {R"({"limit":2.0})", refused},
      {R"({"limit":1e1})", refused},
      {R"({"limit":"5"})", refused},
      {R"({"limit":true})", refused},
      {R"({"limit":18446744073709551615})", refused},
      {R"({"limit":-9223372036854775808})", refused},
  };
  for (const Case& c : cases) {
    auto limit = limit_arg(args_of(c.args), 150);
    // There are two layers to open: the result says whether the argument was accepted, the
    // optional inside it whether one was given. The number is reached only after both have been
    // tested.
    EXPECT_EQ(limit ? (*limit ? std::to_string(**limit) : "none") : limit.error().display(), c.expected) << c.args;
  }
}

// Nothing is converted to a bool: the string "true" and the number 1 are refused like an object. A
// null and an explicit false both read as false, so a tool cannot tell them apart through this
// reader.
TEST(ToolArgs, BoolArg) {
  const std::string refused = "invalid input: `only_matches` must be true or false";
  struct Case {
    std::string args;
    std::string expected;
  } cases[] = {
      {"{}", "false"},           {R"({"only_matches":null})", "false"}, {R"({"only_matches":true})", "true"},
      {R"({"only_matches":false})", "false"}, {R"({"only_matches":"true"})", refused},
      {R"({"only_matches":1})", refused},     {R"({"only_matches":{}})", refused},
  };
  for (const Case& c : cases) {
    auto flag = bool_arg(args_of(c.args), "only_matches");
    EXPECT_EQ(flag ? (*flag ? "true" : "false") : flag.error().display(), c.expected) << c.args;
  }
}

// Numbers are taken as milliseconds and texts are turned into them. 2026-12-01 is 1796083200000,
// and 09:30 adds 34200000 to give 1796117400000. Digits beyond the millisecond are dropped, so
// .123456 adds 123, and a fraction straight after the minutes still counts as part of a second, so
// 09:30.25 adds 250. 9223372036854775807 is the largest value the result type holds; one more is
// refused instead of wrapping.
TEST(ToolArgs, TimeArgReadsMillisecondsOrUtcText) {
  // One message serves every refused form, whether the value has the wrong type, lies before the
  // epoch or has an hour of 24, so the cases show that something is refused but not which rule
  // caught it.
  const std::string refused =
      "invalid input: `since` must be milliseconds since the epoch or UTC text like 2026-12-01 or "
      "2026-12-01T09:30:00Z";
  struct Case {
    std::string args;
    std::string expected;
  } cases[] = {
      {"{}", "none"},
      {R"({"since":null})", "none"},
      {R"({"since":0})", "0"},
      {R"({"since":1796112000000})", "1796112000000"},
      {R"({"since":9223372036854775807})", "9223372036854775807"},
      {R"({"since":9223372036854775808})", refused},
      {R"({"since":-1})", refused},
      {R"({"since":1.5})", refused},
      {R"({"since":1e3})", refused},
      {R"({"since":true})", refused},
      {R"({"since":[]})", refused},
      {R"({"since":{}})", refused},
      {R"({"since":"1970-01-01"})", "0"},
      {R"({"since":"2026-12-01"})", "1796083200000"},
      {R"({"since":" 2026-12-01Z "})", "1796083200000"},
      {R"({"since":"2026-12-01T09:30:00Z"})", "1796117400000"},
      {R"({"since":"2026-12-01t09:30z"})", "1796117400000"},
      {R"({"since":"2026-12-01 09:30"})", "1796117400000"},
      {R"({"since":"2026-12-01T09:30:00.5Z"})", "1796117400500"},
      {R"({"since":"2026-12-01T09:30:00.123456"})", "1796117400123"},
      {R"({"since":"2026-12-01T09:30.25"})", "1796117400250"},
      // A day past the month's end counts on into the next month.
      {R"({"since":"2026-02-30"})", "1772409600000"},
      {R"({"since":"2024-02-30"})", "1709251200000"},
      {R"({"since":"2026-12-01T24:00"})", refused},
      {R"({"since":"2026-12-01T09:60"})", refused},
      {R"({"since":"2026-12-01T09:30:60"})", refused},
      {R"({"since":"2026-12-01T09"})", refused},
      {R"({"since":"2026-12-01T"})", refused},
      {R"({"since":"2026-12-01T09:30:00."})", refused},
      {R"({"since":"2026-12-01T09:30:00.5x"})", refused},
      {R"({"since":"2026-12-01ZZ"})", refused},
      {R"({"since":"2026-13-01"})", refused},
      {R"({"since":"2026-00-01"})", refused},
      {R"({"since":"2026-12-32"})", refused},
      {R"({"since":"1969-12-31"})", refused},
      {R"({"since":"10000-01-01"})", refused},
      {R"({"since":"+2026-12-01"})", refused},
      {R"({"since":"2026-12"})", refused},
      {R"({"since":"2026-12-01-01"})", refused},
      {R"({"since":"yesterday"})", refused},
      {R"({"since":""})", refused},
  };
  for (const Case& c : cases) {
    // The February cases show the carry at work: 2026-02-30 is two days past the 28th and gives 2
    // March, while 2024 has a 29th and the same day gives 1 March. A day of 32 is refused
    // outright, not carried.
    auto at = time_arg(args_of(c.args), "since");
    EXPECT_EQ(at ? (*at ? std::to_string(**at) : "none") : at.error().display(), c.expected) << c.args;
  }
}

class ToolFrame : public testing::McpVaultTest {
 protected:
  // The newest access-log row (the log is append-only).
  std::string last_row() {
    // Sorting by rowid and not by the time column keeps the newest row well defined when several
    // calls are logged at the same clock time.
    return text("SELECT tool || ' ' || subjects || ' ' || outcome FROM ai_client_access_log ORDER BY rowid DESC LIMIT 1");
  }
};

// A refused call is logged with the id it asked for, provided that id was a string: null and 12
// give an empty list. This holds even where the refusal is about something else, such as a limit
// of 0, a misspelt key or an unknown tool.
TEST_F(ToolFrame, RefusalsAndTheirLoggedSubjects) {
  const std::string id = shared_context("Harbour survey");
  // The leading blank line is dropped from the logged subject, the 100 letters are cut to 80 with
  // an ellipsis, and the second line does not appear.
  const std::string long_id = "  \n" + std::string(100, 'q') + "\nsecond line";
  struct Case {
    std::string tool;
    Json args;
    std::string refusal;
    std::string row;
  } cases[] = {
      {"read_context", Json{{"id", nullptr}}, "invalid input: `id` is required", "read_context [] refused"},
      {"read_context", Json{{"id", 12}}, "invalid input: `id` is required", "read_context [] refused"},
      {"read_context", Json{{"id", long_id}},
       "not found: no context with this id is shared with this client",
       "read_context [\"" + std::string(80, 'q') + "\u2026\"] refused"},
      {"read_context", Json{{"id", "no-such-context"}},
       "not found: no context with this id is shared with this client",
       "read_context [\"no-such-context\"] refused"},
      {"read_context", Json{{"id", id}, {"limit", 0}},
       "invalid input: `limit` must be a whole number from 1 to 150", "read_context [\"" + id + "\"] refused"},
      {"read_context", Json{{"id", id}, {"Id", id}},
       "invalid input: read_context has no argument `Id` (it takes: id, cursor, limit, branch, filter, order, "
       "since, until, only_matches)",
       "read_context [\"" + id + "\"] refused"},
      {std::string(200, 't'), Json{{"id", id}}, "invalid input: unknown tool: " + std::string(60, 't') + "\u2026",
       std::string(60, 't') + "\u2026 [\"" + id + "\"] refused"},
  };
  for (const Case& c : cases) {
    // Counting before each call lets the check ask for exactly one new row, whatever the earlier
    // cases left behind.
    const int64_t rows = count("SELECT count(*) FROM ai_client_access_log");
    EXPECT_EQ(refusal(c.tool, c.args), c.refusal) << c.args.dump();
    EXPECT_EQ(count("SELECT count(*) FROM ai_client_access_log"), rows + 1) << c.args.dump();
    EXPECT_EQ(last_row(), c.row) << c.args.dump();
  }
}

// A successful call without subjects is stored as the JSON list [], so a reader of the column
// still finds a list there.
TEST_F(ToolFrame, ACallThatReportsNoSubjectsLogsAnEmptyList) {
  ok("list_contexts", Json::object());
  EXPECT_EQ(last_row(), "list_contexts [] ok");
}

// The ok row is part of the call: if it cannot be written, the client gets the database error and
// not the tool's answer. What remains in the log is a single row, marked refused and naming the
// context that was asked for.
TEST_F(ToolFrame, AFailedOkRowFailsTheCallAndLeavesARefusedRow) {
  const std::string id = shared_context("Harbour survey");
  // The trigger stops just the rows marked ok, so the refused row can still be written. Being a
  // temporary trigger, it belongs to the connection that made it and would not act on writes
  // through another one.
  must_exec(db(), "CREATE TEMP TRIGGER no_ok BEFORE INSERT ON ai_client_access_log WHEN NEW.outcome = 'ok' "
                  "BEGIN SELECT RAISE(ABORT, 'the log is full'); END;");
  auto reply = call("read_context", Json{{"id", id}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().display(), "database error: the log is full");
  EXPECT_EQ(count("SELECT count(*) FROM ai_client_access_log"), 1);
  EXPECT_EQ(last_row(), "read_context [\"" + id + "\"] refused");
}

TEST_F(ToolFrame, TheIdentityAndTheRefusedSubjectAreBounded) {
  // The client is found by its full id of 150 characters; it is the identity built from it that
  // gets shortened, to "mcp:" with 120 letters and an ellipsis.
  const std::string long_client = std::string(150, 'c');
  must_exec(db(), "INSERT INTO ai_clients(id, name, created_at) VALUES ('" + long_client + "', 'Wide', 1)");
  ToolRegistry tools;
  // This stand-alone tool hands back the identity of the transaction's actor, which lets the test
  // see what the frame put there. Given an id it refuses, so the same tool also serves the check
  // on the logged subject.
  tools.add("whoami", [](WriteTx& tx, const ToolCaller&, const Json& args, const std::optional<QueryVector>&)
                          -> Result<ToolOutcome> {
    if (args.contains("id")) return fail(not_shared("context"));
    return ToolOutcome{Json(tx.actor.identity), {}};
  });
  auto identity = answer_tool_call(vault_, long_client, "whoami", Json::object(), tools);
  ASSERT_TRUE(identity) << identity.error().display();
  EXPECT_EQ(*identity, "mcp:" + std::string(120, 'c') + "\u2026");

  // A subject of 1048576 characters must not reach the log at that size; 80 of them and an
  // ellipsis are kept.
  auto refused = answer_tool_call(vault_, long_client, "whoami", Json{{"id", std::string(1 << 20, 'z')}}, tools);
  ASSERT_FALSE(refused);
  // Selecting by outcome is needed because the first call has already left a row marked ok.
  EXPECT_EQ(text("SELECT subjects FROM ai_client_access_log WHERE outcome = 'refused'"),
            "[\"" + std::string(80, 'z') + "\u2026\"]");
}

}  // namespace
}  // namespace mor
