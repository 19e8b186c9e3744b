// Whole-context pages: the full thread listing is built on every call and the
// page cut from it, so a page cursor is simply a position in that listing.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include <sqlite3.h>

#include "core/base/text.h"
#include "core/services/mcp/context_forms.h"
#include "core/services/mcp/context_reads.h"
#include "core/services/mcp/read_context.h"
#include "core/services/mcp/thought_forms.h"
#include "core/services/mcp/thread_listing.h"
#include "core/services/mcp/tool_args.h"

namespace mor {

namespace {

// Decimal digits with an optional leading "+", within unsigned 64 bits.
Result<uint64_t> page_position(const std::optional<std::string>& cursor) {
  if (!cursor) return uint64_t{0};
  std::string_view digits = *cursor;
  // std::from_chars takes no leading plus sign, so one is dropped here. A second sign, as in
  // "+-3", is left in place and refused below.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  uint64_t position = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
  // Parsing "3.0" stops at the dot without an error, so the end pointer must be compared too. A
  // number past 64 bits is caught by the error code.
  if (digits.empty() || digits.front() == '-' || error != std::errc() || end != digits.data() + digits.size())
    return fail(CoreError::invalid("`cursor` is not one this server gave"));
  return position;
}

// The branch's thought and the run right after it of thoughts deeper than it.
Result<std::vector<ThreadItem>> cut_to_branch(std::vector<ThreadItem> listing, const std::string& branch) {
  auto start = std::find_if(listing.begin(), listing.end(),
                            [&](const ThreadItem& item) { return item.thought->id == branch; });
  if (start == listing.end())
    return fail(CoreError::not_found("no thought with this id in this context: " + preview_line(branch, 80)));
  // The branch ends before the next thought at the same depth or a shallower one. In depths 0, 1,
  // 2, 1, 0 a branch at the second item takes depths 1 and 2.
  auto end = std::find_if(start + 1, listing.end(), [&](const ThreadItem& item) { return item.depth <= start->depth; });
  return std::vector<ThreadItem>(start, end);
}

}  // namespace

Result<ToolOutcome> tool_read_context_page(WriteTx& tx, const Json& args, const std::string& context_id,
                                           const std::optional<std::string>& cursor) {
  MOR_ASSIGN(auto limit, limit_arg(args, kMaxPageThoughts));
  const size_t most = static_cast<size_t>(limit.value_or(kMaxPageThoughts));
  MOR_ASSIGN(uint64_t start, page_position(cursor));
  MOR_ASSIGN(Context context, load_context(tx.conn, context_id));
  // The listing needs only ids and parents; the texts are read for the page's thoughts alone.
  MOR_ASSIGN(std::vector<Entry> outline, live_thought_outline(tx.conn, context_id));
  MOR_ASSIGN(std::vector<AnswerPair> answers, answer_pairs_of(tx.conn, context_id));
  std::vector<ThreadItem> listing = build_threads(outline, answers);
  MOR_ASSIGN(auto branch, optional_text_arg(args, "branch"));
  if (branch) {
    // Positions now count from the branch's own thought, so a cursor from a branch page fits only
    // calls with the same branch.
    MOR_ASSIGN(listing, cut_to_branch(std::move(listing), *branch));
  }

  // A start past the end is clamped to an empty page, which also keeps the subtraction below from
  // wrapping. With 6 listed, start 3 and limit 2, the range is 3 to 5.
  const size_t first = std::min<uint64_t>(start, listing.size());
  const size_t end = first + std::min(most, listing.size() - first);
  std::vector<std::string> candidates;
  candidates.reserve(end - first);
  for (size_t i = first; i < end; ++i) candidates.push_back(listing[i].thought->id);
  MOR_ASSIGN(auto whole, thoughts_by_id(tx.conn, candidates));

  Json page_thoughts = Json::array();
  size_t next = first;
  size_t chars = 0;
  for (; next < end; ++next) {
    const ThreadItem& item = listing[next];
    auto found = whole.find(item.thought->id);
    // Failing the call is preferable to skipping the thought, which would leave an unexplained gap
    // in the page.
    if (found == whole.end()) return fail(CoreError::db(SQLITE_ERROR, "a listed thought could not be read"));
    const size_t cost = thought_chars(found->second);
    // The first thought is taken whatever its size; otherwise one over the budget would return an
    // empty page whose cursor never moves on.
    if (next > first && chars + cost > kReplyBudgetChars) break;
    chars += cost;
    page_thoughts.push_back(thought_object(found->second, item.depth, item.answers));
  }

  Json page = Json::object();
  if (branch) page["branch"] = *branch;
  page["id"] = context.id;
  page["title"] = context.title;
  // `next` is the first thought not sent, whether the limit or the budget ended the page, so the
  // next page starts exactly there.
  page["next_cursor"] = next < listing.size() ? Json(std::to_string(next)) : Json(nullptr);
  page["thoughts"] = std::move(page_thoughts);
  page["thoughts_total"] = listing.size();
  // The test is on the position, so an explicit cursor of "0" brings these fields just as no
  // cursor does.
  if (!branch && start == 0) add_context_fields(page, context);
  return ToolOutcome{std::move(page), {context_id}};
}

}  // namespace mor
