/*
 * Builds lists of read commands with their arguments as JSON text, then runs such a list through
 * the command table and writes every reply into one string. The cursors, time ranges and ids of a
 * context's calls are picked by queries on its stored thoughts, so the same vault content gives
 * the same calls. Two recordings can be compared only if they ran the same list over the same
 * data, as each call's text is part of the output.
 */
#include "app/commands/testing/read_replies.h"

#include "app/commands/command_table.h"
#include "app/commands/dispatcher.h"
#include "core/base/json.h"
#include "core/services/stream/stream_cursor.h"

namespace mor::app {

namespace {

// The thought without a parent at `percent` of them in stream order, or none.
std::optional<StreamPosition> root_at(sql::Connection& conn, const std::string& context, int percent) {
  // The offset is a whole-number division: of 10 roots, 50 percent skips 5 and 99 percent skips 9,
  // which is the last one. Below 100 percent the offset stays under the count, so a context with
  // roots gives one. The id breaks ties between equal times, without which the pick could differ
  // between runs.
  auto stmt = conn.prepare(
      "SELECT created_at, id FROM entries WHERE context_id = ?1 AND parent_id IS NULL AND deleted_at IS NULL "
      "ORDER BY created_at, id LIMIT 1 OFFSET (SELECT COUNT(*) * ?2 / 100 FROM entries WHERE context_id = ?1 "
      "AND parent_id IS NULL AND deleted_at IS NULL)");
  if (!stmt) return std::nullopt;
  stmt->bind(1, context).bind(2, percent);
  auto row = stmt->step();
  // A failed step and an empty result both count as no position, and the caller leaves those calls
  // out.
  if (!row || !*row) return std::nullopt;
  return StreamPosition{*stmt->integer(0), *stmt->text(1)};
}

// Every `step`-th thought of the context by rowid, deleted and moved ones included, at most `most`.
Json sample_ids(sql::Connection& conn, const std::string& context, int64_t step, int64_t most) {
  // With a step of 37 this takes the rowids 37, 74, 111 and so on, as far as they belong to the
  // context, so the number of ids depends on how its rows lie. A failed statement gives the ids
  // found so far.
  Json ids = Json::array();
  auto stmt = conn.prepare("SELECT id FROM entries WHERE context_id = ?1 AND rid % ?2 = 0 ORDER BY rid LIMIT ?3");
  if (!stmt) return ids;
  stmt->bind(1, context).bind(2, step).bind(3, most);
  while (auto row = stmt->step()) {
    if (!*row) break;
    ids.push_back(*stmt->text(0));
  }
  return ids;
}

// Each filter word and switch on its own first, then mixes, most of them with `levels`. The last
// two choose no kind of thought at all: {"insights": false} decodes to the same values as an empty
// filter object.
std::vector<Json> filters() {
  return {
      Json{{"questions", "open"}},
      Json{{"questions", "in_progress"}},
      Json{{"questions", "answered"}},
      Json{{"actions", "open"}},
      Json{{"actions", "completed"}},
      Json{{"insights", true}},
      Json{{"facts", true}},
      Json{{"stray", "open"}},
      Json{{"stray", "considered"}},
      Json{{"notebooks", true}},
      Json{{"questions", "open"}, {"levels", "top"}},
      Json{{"stray", "open"}, {"levels", "top"}},
      Json{{"notebooks", true}, {"levels", "top"}},
      Json{{"questions", "open"}, {"notebooks", true}, {"levels", "top"}},
      Json{{"questions", "answered"}, {"actions", "open"}, {"facts", true}, {"notebooks", true}},
      Json{{"levels", "top"}},
      Json{{"insights", false}},
  };
}

}  // namespace

// The arguments are turned into text at once, so later changes to the JSON objects they came from
// don't reach calls already added.
std::vector<ReadCall> context_read_calls(sql::Connection& conn, const std::string& context, const PageSizes& sizes) {
  std::vector<ReadCall> calls;
  auto add = [&](const char* command, const Json& args) { calls.push_back({command, dump_compact(args)}); };
  add("context_head", Json{{"id", context}});

  // The order matters, as the filter loop below picks from this list by index: 0 is the plain
  // page, 1 the oldest, then come `around`, `before` and `after` for each root found. With all
  // three roots there are 13 positions in the end.
  std::vector<Json> positions = {Json::object(), Json{{"oldest", true}}};
  for (int percent : {0, 50, 99}) {
    auto at = root_at(conn, context, percent);
    if (!at) continue;
    const std::string cursor = stream_cursor(at->created_at, at->id);
    positions.push_back(Json{{"around", cursor}});
    positions.push_back(Json{{"before", cursor}});
    positions.push_back(Json{{"after", cursor}});
  }
  // The two ends of the stream, with ids made up for the purpose: a cursor has to work without a
  // stored thought behind it.
  positions.push_back(Json{{"before", "0:nothing-before-this"}});
  positions.push_back(Json{{"after", "9000000000000000:zzz"}});
  for (const Json& at : positions) {
    for (int64_t limit : sizes.page_limits) {
      Json q = at;
      q["context_id"] = context;
      if (limit) q["limit"] = limit;
      add("stream_page", Json{{"query", q}});
    }
  }
  // 17 filters at 3 positions make 51 calls. Index 3 is `before` the first root found; in a
  // context without roots it is the `after` cursor at the far end.
  for (const Json& filter : filters()) {
    for (const Json& at : {positions[0], positions[1], positions.size() > 3 ? positions[3] : positions[0]}) {
      Json q = at;
      q["context_id"] = context;
      q["filter"] = filter;
      q["limit"] = sizes.filter_limit;
      add("stream_page", Json{{"query", q}});
    }
  }
  // The middle half of the roots by time: of 8 roots, the range runs from the third to the
  // seventh. One object serves three calls, so `before` is erased again to let the filtered call
  // have the range without a cursor.
  auto from = root_at(conn, context, 25), before = root_at(conn, context, 75);
  if (from && before) {
    Json range{{"context_id", context}, {"created_from", from->created_at}, {"created_before", before->created_at},
               {"limit", sizes.filter_limit}};
    add("stream_page", Json{{"query", range}});
    range["before"] = stream_cursor(before->created_at, before->id);
    add("stream_page", Json{{"query", range}});
    range.erase("before");
    range["filter"] = Json{{"questions", "open"}};
    add("stream_page", Json{{"query", range}});
  }

  // A small set of ids and a large one of up to 520, the latter ending in an id that no thought is
  // expected to have.
  add("entry_threads", Json{{"ids", sample_ids(conn, context, 37, 60)}});
  Json many = sample_ids(conn, context, 7, 520);
  many.push_back("no-such-thought");
  add("entry_threads", Json{{"ids", many}});
  add("resume_brief", Json{{"context_id", context}});
  return calls;
}

// The bounds are milliseconds: one whole day, three days in a row, and then a stretch from 10 to
// 40 minutes into a day, which cuts through it.
std::vector<ReadCall> vault_read_calls(const std::vector<std::string>& search_words) {
  std::vector<ReadCall> calls;
  auto add = [&](const char* command, const Json& args) { calls.push_back({command, dump_compact(args)}); };
  add("context_list", Json{{"filter", Json::object()}});
  add("context_list", Json{{"filter", {{"finished", true}}}});
  add("context_list", Json{{"filter", {{"finished", false}}}});
  add("archive_list", Json::object());
  constexpr int64_t kDay = 86'400'000;
  add("work_totals", Json{{"bounds", {kDay, 2 * kDay}}});
  add("work_totals", Json{{"bounds", {0, kDay, 2 * kDay, 3 * kDay}}});
  add("work_totals", Json{{"bounds", {kDay + 600'000, kDay + 2'400'000}}});
  for (const std::string& word : search_words) {
    add("search", Json{{"query", word}});
    add("knowledge_search", Json{{"query", word}});
  }
  return calls;
}

// An unknown command is written down and the run goes on, so one wrong name doesn't cost the rest
// of the recording. A reply whose value is not JSON leaves an empty line after its header.
std::string record_replies(const std::shared_ptr<ManagedStates>& states, const std::vector<ReadCall>& calls) {
  const CommandTable table = build_command_table();
  std::string out;
  for (const ReadCall& call : calls) {
    out += "== " + call.command + " " + call.args + "\n";
    const CommandBody* body = table.find(call.command);
    if (!body) {
      out += "no such command\n";
      continue;
    }
    CommandReply reply = run_command(*body, CommandCall{call.command, Json::parse(call.args), "main", states, {}});
    if (!reply.ok) out += "refused: ";
    if (const auto* json = std::get_if<OrderedJson>(&reply.value)) out += json->dump();
    out += "\n";
  }
  return out;
}

}  // namespace mor::app
