// The arguments of an MCP tool call as the tool service reads them: any JSON
// text the request reader accepts goes through the shared argument readers,
// the time and filter readers of read_context, and the thread building over
// thoughts whose parents the input names. Each reader gives a value or an
// Invalid refusal; a time read is never negative; the listing holds each
// thought at most once and always ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "core/base/json.h"
#include "core/services/mcp/filter_arg.h"
#include "core/services/mcp/thread_listing.h"
#include "core/services/mcp/time_arg.h"
#include "core/services/mcp/tool_args.h"

namespace {

void expect(bool held, const char* what) {
  if (held) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

template <class T>
void refused_only_as_invalid(const mor::Result<T>& r) {
  expect(r || r.error().kind() == mor::ErrorKind::Invalid, "a reader failed other than with Invalid");
}

// Thoughts named by the keys of `args`, each beneath the text of its value when that is a string.
void list_threads(const mor::Json& args) {
  if (!args.is_object()) return;
  std::vector<mor::Entry> thoughts;
  std::vector<mor::AnswerPair> answers;
  for (const auto& [key, value] : args.items()) {
    mor::Entry& e = thoughts.emplace_back();
    e.id = key;
    if (value.is_string()) e.parent_id = value.get<std::string>();
    if (value.is_array() && !value.empty() && value[0].is_string()) answers.emplace_back(key, value[0].get<std::string>());
  }
  const std::vector<mor::ThreadItem> listing = mor::build_threads(thoughts, answers);
  std::set<std::string_view> seen;
  for (const mor::ThreadItem& item : listing) {
    expect(seen.insert(item.thought->id).second, "a thought was listed twice");
    expect(item.depth >= 0 && item.depth <= mor::kMaxListedDepth, "a depth out of range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = mor::parse_json_strict(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const mor::Json& args = *parsed;
  const mor::Status checked = mor::check_arguments(args, "read_context", {"id", "cursor", "limit", "branch", "filter"});
  expect(checked || checked.error().kind() == mor::ErrorKind::Invalid, "the argument check failed other than with Invalid");
  refused_only_as_invalid(mor::required_text_arg(args, "id"));
  refused_only_as_invalid(mor::optional_text_arg(args, "cursor"));
  refused_only_as_invalid(mor::limit_arg(args, 150));
  refused_only_as_invalid(mor::bool_arg(args, "only_matches"));
  for (const char* name : {"since", "until"}) {
    auto at = mor::time_arg(args, name);
    refused_only_as_invalid(at);
    if (at && *at) expect(**at >= 0, "a time before the epoch");
  }
  auto filter = mor::filter_arg(args);
  refused_only_as_invalid(filter);
  if (filter && *filter) {
    const mor::Json echo = mor::filter_echo(**filter);
    auto again = mor::filter_arg(mor::Json{{"filter", echo}});
    expect(again && *again && mor::filter_echo(**again) == echo, "a filter's echo did not read back the same");
  }
  list_threads(args);
  return 0;
}
