/*
 * Routes a read_context call: the argument names are checked, then the id against the shared set,
 * and the window reader or the page reader takes over in the same transaction. A colon in the
 * cursor or one window argument is enough to choose the window.
 */
#include "core/services/mcp/read_context.h"

#include "core/base/text.h"
#include "core/services/mcp/tool_args.h"

namespace mor {

bool is_window_cursor(std::string_view cursor) { return cursor.find(':') != std::string_view::npos; }

size_t thought_chars(const Entry& thought) { return count_scalars(thought.body) + count_scalars(thought.rationale); }

Result<ToolOutcome> tool_read_context(WriteTx& tx, const SharedContexts& shared, const Json& args) {
  MOR_TRY(check_arguments(args, "read_context",
                          {"id", "cursor", "limit", "branch", "filter", "order", "since", "until", "only_matches"}));
  MOR_ASSIGN(std::string id, required_text_arg(args, "id"));
  if (!shared.contains(id)) return fail(not_shared("context"));
  MOR_ASSIGN(auto cursor, optional_text_arg(args, "cursor"));
  bool window = cursor && is_window_cursor(*cursor);
  // A window argument given as null does not count as present, so it leaves the choice to the
  // cursor.
  for (std::string_view name : {"filter", "order", "since", "until", "only_matches"})
    window = window || present_arg(args, name);
  if (window) return tool_read_context_window(tx, args, id, cursor);
  return tool_read_context_page(tx, args, id, cursor);
}

}  // namespace mor
