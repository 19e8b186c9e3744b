/*
 * Builds the remarks attached to drafts and their sections, and writes a list of them as JSON.
 * Fixed texts go through finding, which copies the message; composed ones go through
 * finding_owned, which takes over the formatted string. Unreadable sources and dropped citations
 * share the kind dropped_tags, so only the message tells them apart.
 */
#include "core/services/proposals/findings.h"

#include <fmt/format.h>

#include "core/base/json.h"
#include "core/base/text.h"

namespace mor {

Finding finding(std::string_view kind, std::string_view message) {
  return Finding{std::string(kind), std::string(message)};
}

Finding finding_owned(std::string_view kind, std::string message) {
  return Finding{std::string(kind), std::move(message)};
}

std::string findings_json(const std::vector<Finding>& findings) {
  // Starting from an explicit array makes an empty list come out as an empty array, not as null.
  OrderedJson list = OrderedJson::array();
  for (const Finding& f : findings) {
    OrderedJson item = OrderedJson::object();
    item["kind"] = f.kind;
    item["message"] = f.message;
    list.push_back(std::move(item));
  }
  return dump_compact(list);
}

Finding beside_your_note_finding(std::string_view note_title) {
  return finding_owned("beside_your_note",
                       fmt::format("\u201c{}\u201d is a note you wrote, so it is never replaced: this is proposed as a "
                                   "new note beside it.",
                                   trim_white_space(note_title)));
}

Finding unreadable_sources_finding(int64_t count) {
  return finding_owned("dropped_tags",
                       fmt::format("{} cited id(s) named nothing this client may read and were removed.", count));
}

Finding dropped_citations_finding(int64_t count) {
  return finding_owned("dropped_tags", fmt::format("{} citation(s) named notes that were not sent and were removed.", count));
}

}  // namespace mor
