/*
 * Turns context records into the JSON that clients receive, in two forms. The summary has a fixed
 * set of keys and shortened texts, while the full form adds whole texts to an object the caller
 * already has and leaves out what is empty.
 */
#include "core/services/mcp/context_forms.h"

#include "core/base/text.h"

namespace mor {

namespace {

Json finished_json(const std::optional<Finished>& finished) {
  return finished ? Json(finished_word(*finished)) : Json(nullptr);
}

// Trimming only decides whether the key is added; the text itself goes in untouched, with its
// outer white space.
void add_if_written(Json& object, const char* key, const std::string& text) {
  if (!trim_white_space(text).empty()) object[key] = text;
}

}  // namespace

Json context_summary_json(const ContextSummaryRow& row) {
  Json summary = Json::object();
  // A longer text is cut to 300 characters and then given an ellipsis: "first line " (11
  // characters) followed by 300 d's keeps 289 of them.
  summary["current_state"] = preview_line(row.current_state, kSummaryTextChars);
  summary["description"] = preview_line(row.description, kSummaryTextChars);
  summary["finished"] = finished_json(row.finished);
  summary["folder"] = row.folder ? Json(*row.folder) : Json(nullptr);
  summary["id"] = row.id;
  summary["last_active_at"] = row.last_active_at;
  summary["next_action"] = preview_line(row.next_action, kSummaryTextChars);
  summary["thoughts"] = row.thoughts;
  summary["title"] = row.title;
  return summary;
}

// A missing key means blank or unfinished here, where the summary would show an empty string or
// null. A key of the same name already in the object is overwritten.
void add_context_fields(Json& object, const Context& context) {
  add_if_written(object, "current_state", context.current_state);
  add_if_written(object, "description", context.description);
  add_if_written(object, "next_action", context.next_action);
  add_if_written(object, "outcome", context.outcome);
  add_if_written(object, "scratchpad", context.scratchpad);
  if (context.finished) object["finished"] = finished_json(context.finished);
}

}  // namespace mor
