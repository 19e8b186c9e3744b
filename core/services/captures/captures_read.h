// Capture lists: the one list query behind the Inbox, the Archive's tasks and
// the export, each row with the titles and parent wording that lists show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/capture.h"
#include "core/vault/vault.h"

namespace mor {

struct CaptureFilter {
  std::optional<TriageState> state;
  std::optional<int64_t> limit;  // none: 500; negative: no limit
};

struct CaptureListItem {
  Capture capture;
  std::optional<std::string> during_context_title;
  std::optional<std::string> filed_context_id;
  std::optional<std::string> filed_context_title;
  std::optional<std::string> parent_text;  // the parent task's shown wording, whatever its state
};

// "a.x, a.y" from "x, y".
std::string qualify_columns(std::string_view alias, std::string_view columns);

Result<std::vector<CaptureListItem>> query_captures(sql::Connection& conn, const CaptureFilter& filter);
Result<std::vector<CaptureListItem>> list_captures(const Vault& vault, const CaptureFilter& filter);

// Where a page of every live capture (the order of no state filter: priority,
// then newest first) stopped; the next page starts after it.
struct CaptureCursor {
  int64_t priority = 0;
  int64_t created_at = 0;
  int64_t rid = 0;
};
struct CapturePage {
  std::vector<CaptureListItem> items;
  std::optional<CaptureCursor> next;  // set when the page came back full
};
// Reads by key rather than by offset, so captures added or removed between
// pages neither repeat nor shift the rest.
Result<CapturePage> list_captures_page(const Vault& vault, const std::optional<CaptureCursor>& after, int64_t limit);

}  // namespace mor
