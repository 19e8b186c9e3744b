// Windows: a stretch of the context's stream (at most `limit` threads, by the
// thought that heads each) read by the stream's own page reader, the thoughts
// that match the filter marked, whole threads fitted into the reply budget.
#include <fmt/format.h>

#include <unordered_set>

#include "core/services/mcp/context_forms.h"
#include "core/services/mcp/context_reads.h"
#include "core/services/mcp/filter_arg.h"
#include "core/services/mcp/read_context.h"
#include "core/services/mcp/thought_forms.h"
#include "core/services/mcp/thread_listing.h"
#include "core/services/mcp/time_arg.h"
#include "core/services/mcp/tool_args.h"
#include "core/services/stream/stream_cursor.h"
#include "core/services/stream/stream_page.h"
#include "core/services/stream/stream_sql.h"

namespace mor {

namespace {

// The arguments of a window once checked, with the defaults that apply when one is absent: newest
// first, 20 threads, no filter and no time bounds.
struct WindowArgs {
  std::optional<FilterArg> filter;  // only when it counts as set
  bool only_matches = false;
  bool oldest = false;
  int64_t limit = kDefaultWindowThreads;
  std::optional<int64_t> since;
  std::optional<int64_t> until;
};

// Reads the window arguments and refuses combinations that contradict each other. The first
// failure is the one reported, so the order of the checks decides which message a call with
// several mistakes gets.
Result<WindowArgs> window_args(const Json& args, const std::optional<std::string>& cursor) {
  if (present_arg(args, "branch"))
    return fail(CoreError::invalid(
        "`branch` cannot be combined with `filter`, `order`, `since`, `until` or `only_matches`"));
  // A numeric cursor gets here when a window argument chose the mode. It is a position in the
  // whole listing and says nothing about a place in the stream.
  if (cursor && !is_window_cursor(*cursor))
    return fail(CoreError::invalid(
        "`cursor` is a whole-context page number; with a window argument use the next_cursor of a window"));
  WindowArgs w;
  MOR_ASSIGN(auto filter, filter_arg(args));
  // A filter that does not count as set is dropped, so `only_matches` beside it is refused as if
  // no filter had been sent.
  if (filter && filter->is_set()) w.filter = filter;
  MOR_ASSIGN(w.only_matches, bool_arg(args, "only_matches"));
  if (w.only_matches && !w.filter) return fail(CoreError::invalid("`only_matches` needs a `filter`"));
  MOR_ASSIGN(auto order, optional_text_arg(args, "order"));
  if (order && *order != "newest" && *order != "oldest")
    return fail(CoreError::invalid("`order` is \"newest\" (the default) or \"oldest\""));
  w.oldest = order && *order == "oldest";
  MOR_ASSIGN(auto limit, limit_arg(args, kMaxWindowThreads));
  w.limit = limit.value_or(kDefaultWindowThreads);
  MOR_ASSIGN(w.since, time_arg(args, "since"));
  MOR_ASSIGN(w.until, time_arg(args, "until"));
  // Equal bounds are refused as well, since no time lies between them.
  if (w.since && w.until && *w.since >= *w.until)
    return fail(CoreError::invalid("`since` must be earlier than `until`"));
  return w;
}

// Packs the ids into one JSON array, so the query binds a single value and its text does not vary
// with the number of thoughts.
std::string ids_json(const std::vector<ThreadItem>& listing) {
  Json ids = Json::array();
  for (const ThreadItem& item : listing) ids.push_back(item.thought->id);
  return dump_compact(ids);
}

// The listed thoughts that are live, not moved away and satisfy the filter's
// condition, one query over the ids; the condition is built from the filter's
// fixed fragments only.
Result<std::unordered_set<std::string>> matching_ids(sql::Connection& conn, const std::string& ids,
                                                     const StreamFilter& filter) {
  const StreamSql& lookups = stream_sql(conn.has_read_indexes());
  std::optional<std::string> condition = stream_filter_sql(filter, ThoughtFacts{lookups.in_notebook, lookups.is_answer});
  std::unordered_set<std::string> matches;
  // When the filter yields no condition nothing matches, and the query is skipped.
  if (!condition) return matches;
  // The parentheses around the condition keep an OR inside it from loosening the id list and the
  // live check.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT e.id FROM entries e WHERE e.id IN (SELECT value FROM json_each(?1)) AND " +
                                    std::string(kLiveThoughtCondition) + " AND (" + *condition + ")"));
  stmt.bind(1, ids);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string id, stmt.text(0));
    matches.insert(std::move(id));
  }
  return matches;
}

// Finds the filter's matches among the listed thoughts. For the top level, the query's result is
// narrowed by depth in this listing, and notebook thoughts are then added back at whatever depth
// they stand if the filter asks for notebooks.
Result<std::unordered_set<std::string>> window_matches(sql::Connection& conn, const std::vector<ThreadItem>& listing,
                                                       const FilterArg& filter) {
  const std::string ids = ids_json(listing);
  const StreamFilter stream_filter = filter.stream_filter();
  MOR_ASSIGN(auto matches, matching_ids(conn, ids, stream_filter));
  if (stream_filter.levels != LevelFilter::Top) return matches;
  std::unordered_set<std::string> top;
  for (const ThreadItem& item : listing)
    if (item.depth == 0 && matches.contains(item.thought->id)) top.insert(item.thought->id);
  if (stream_filter.notebooks) {
    // A second query with notebooks as its sole condition; taking them from `matches` would not
    // tell which thoughts matched for that reason.
    MOR_ASSIGN(auto in_notebooks, matching_ids(conn, ids, StreamFilter{.notebooks = true}));
    top.merge(in_notebooks);
  }
  return top;
}

// The matches and, for each, the chain of its anchors while they are listed.
std::vector<bool> kept_for_matches(const std::vector<ThreadItem>& listing,
                                   const std::unordered_set<std::string>& matches) {
  // If thought 2 hangs from 1 and 1 from 0, a match on 2 keeps 2, 1 and 0. A sibling at 3 stays
  // out unless it matches itself.
  const std::vector<std::optional<size_t>> anchors = listed_anchors(listing);
  std::vector<bool> kept(listing.size(), false);
  for (size_t i = 0; i < listing.size(); ++i) {
    if (!matches.contains(listing[i].thought->id)) continue;
    // A chain already kept is kept up to its top, so each thought is climbed past once.
    for (std::optional<size_t> at = i; at && !kept[*at]; at = anchors[*at]) kept[*at] = true;
  }
  return kept;
}

// Runs of kept thoughts, each begun by a kept thought at depth 0 (or the first kept one).
std::vector<std::vector<const ThreadItem*>> window_threads(const std::vector<ThreadItem>& listing,
                                                           const std::vector<bool>& kept) {
  // The threads hold pointers into `listing`, which must outlive them and must not be changed
  // meanwhile.
  std::vector<std::vector<const ThreadItem*>> threads;
  for (size_t i = 0; i < listing.size(); ++i) {
    if (!kept[i]) continue;
    // The empty check covers a first kept thought deeper than 0, which would otherwise have no
    // thread to join.
    if (threads.empty() || listing[i].depth == 0) threads.emplace_back();
    threads.back().push_back(&listing[i]);
  }
  return threads;
}

size_t thread_chars(const std::vector<const ThreadItem*>& thread) {
  size_t chars = 0;
  for (const ThreadItem* item : thread) chars += thought_chars(*item->thought);
  return chars;
}

// The threads taken under the budget in reading order, as a range [first, last) of the listing's threads.
std::pair<size_t, size_t> take_threads(const std::vector<std::vector<const ThreadItem*>>& threads, bool oldest) {
  size_t chars = 0;
  size_t taken = 0;
  for (; taken < threads.size(); ++taken) {
    // Threads are listed oldest first, so the newest-first order takes them from the back.
    const auto& thread = threads[oldest ? taken : threads.size() - 1 - taken];
    const size_t cost = thread_chars(thread);
    // The first thread is taken whole even over the budget, so a non-empty window shows something.
    // With costs 50,000, 60,000 and 70,000, oldest first takes two threads (110,000), while newest
    // first takes just the last, as 70,000 + 60,000 passes 120,000.
    if (taken > 0 && chars + cost > kReplyBudgetChars) break;
    chars += cost;
  }
  return oldest ? std::pair{size_t{0}, taken} : std::pair{threads.size() - taken, threads.size()};
}

}  // namespace

Result<ToolOutcome> tool_read_context_window(WriteTx& tx, const Json& args, const std::string& context_id,
                                             const std::optional<std::string>& cursor) {
  MOR_ASSIGN(WindowArgs w, window_args(args, cursor));
  MOR_ASSIGN(Context context, load_context(tx.conn, context_id));

  StreamQuery query;
  query.context_id = context_id;
  query.limit = w.limit;
  // Oldest first reads on after the cursor and newest first reads back before it, so the cursor
  // goes into one bound or the other, never both.
  query.oldest = w.oldest;
  (w.oldest ? query.after : query.before) = cursor;
  query.created_from = w.since;
  query.created_before = w.until;
  if (w.filter) query.filter = w.filter->stream_filter();
  MOR_ASSIGN(StreamPage stretch, load_stream_page(tx.conn, query));

  // Moved thoughts must go before the threads are built, or they would be shown and could head a
  // thread.
  std::erase_if(stretch.entries, [](const Entry& e) { return e.moved_to.has_value(); });
  std::vector<AnswerPair> answers;
  for (const LinkView& view : stretch.links) {
    const Link& l = view.link;
    // Other relations and links to other kinds of record say nothing about thread order, so they
    // are passed over.
    if (l.relation == Relation::Answers && l.from_type == EntityType::Entry && l.to_type == EntityType::Entry)
      answers.emplace_back(l.from_id, l.to_id);
  }
  const std::vector<ThreadItem> listing = build_threads(stretch.entries, answers);

  std::unordered_set<std::string> matches;
  if (w.filter) {
    MOR_ASSIGN(matches, window_matches(tx.conn, listing, *w.filter));
  }
  // Without `only_matches` everything is kept and matches are merely marked. With it, a filter
  // that matches nothing keeps nothing, which leaves no threads.
  std::vector<bool> kept = w.only_matches ? kept_for_matches(listing, matches) : std::vector<bool>(listing.size(), true);
  const auto threads = window_threads(listing, kept);
  const auto [first, last] = take_threads(threads, w.oldest);
  // Threads that were loaded and kept but did not fit the budget. They make `has_more` true even
  // when the stream itself ends here.
  const size_t left_out = threads.size() - (last - first);
  // A window with nothing to show points nowhere, whatever lies beyond it.
  const bool has_more = !threads.empty() && (left_out > 0 || (w.oldest ? stretch.newer : stretch.older));
  // Counts the whole context, unlike the page reader's total, which shrinks to the branch when one
  // is given.
  MOR_ASSIGN(int64_t total, count_live_thoughts(tx.conn, context_id));

  Json window = Json::object();
  Json shown = Json::array();
  // The threads go out in listing order, oldest first, even when the window was read from the
  // newest end.
  for (size_t t = first; t < last; ++t)
    for (const ThreadItem* item : threads[t]) {
      Json object = thought_object(*item->thought, item->depth, item->answers);
      if (w.filter && matches.contains(item->thought->id)) object["match"] = true;
      shown.push_back(std::move(object));
    }
  if (w.filter) {
    window["filter"] = filter_echo(*w.filter);
    size_t matched = 0;
    // Counts over the whole listing, so matches in threads left out for size are included and the
    // number can exceed the marks shown.
    for (const ThreadItem& item : listing) matched += matches.contains(item.thought->id) ? 1 : 0;
    window["matches"] = matched;
    window["only_matches"] = w.only_matches;
  }
  window["has_more"] = has_more;
  window["id"] = context.id;
  window["title"] = context.title;
  window["limit"] = w.limit;
  window["mode"] = "window";
  std::optional<size_t> boundary;
  // The boundary is the last thread taken in reading order. If newest first takes threads 3 and 4
  // of five, it is 3, and the next call reads back from that thread's head to reach 0 to 2.
  if (has_more && last > first) boundary = w.oldest ? last - 1 : first;
  if (boundary) {
    const Entry& head = *threads[*boundary].front()->thought;
    window["next_cursor"] = stream_cursor(head.created_at, head.id);
  } else {
    window["next_cursor"] = nullptr;
  }
  window["order"] = w.oldest ? "oldest" : "newest";
  if (w.since) window["since"] = *w.since;
  if (w.until) window["until"] = *w.until;
  window["threads"] = last - first;
  if (left_out > 0) window["threads_not_shown_for_size"] = left_out;
  window["thoughts"] = std::move(shown);
  window["thoughts_total"] = total;
  // Here the absence of a cursor marks the first window, since a stream position has no value that
  // stands for the start.
  if (!cursor) add_context_fields(window, context);
  return ToolOutcome{std::move(window), {context_id}};
}

}  // namespace mor
