// Reading a context's stream a page of root thoughts at a time, each root with
// its whole thread (the thoughts beneath it at any depth and the answers to
// any of them), the highlights and notebooks of those thoughts, the links that
// touch them, and whether more roots lie before and after the page. Paging is
// by key over (created_at, id), never by offset.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/records/entry.h"
#include "core/services/stream/stream_filter.h"
#include "core/services/thoughts/links_read.h"
#include "core/vault/vault.h"

namespace mor {

struct StreamQuery {
  std::string context_id;
  std::optional<StreamFilter> filter;
  std::optional<std::string> before;  // cursors: the first present of around, before, after decides
  std::optional<std::string> after;
  std::optional<std::string> around;
  std::optional<bool> oldest;
  std::optional<int64_t> limit;  // roots a page: none gives 100; clamped to 1 … 500
  std::optional<int64_t> created_from;
  std::optional<int64_t> created_before;
};

struct StreamPage {
  std::vector<Entry> entries;  // every thought of the roots' threads, by created_at then id
  std::vector<LinkView> links;
  bool older = false;
  bool newer = false;
};

inline constexpr int64_t kDefaultStreamLimit = 100;
inline constexpr int64_t kMaxStreamLimit = 500;

// On the caller's connection (under its lock); a context that does not exist
// gives an empty page. Invalid "not a position in a stream: …" for a cursor
// that is used and cannot be read; Db.
Result<StreamPage> load_stream_page(sql::Connection& conn, const StreamQuery& query);
// load_stream_page in one read transaction on the reader, so the page describes one moment.
Result<StreamPage> stream_page(const Vault& vault, const StreamQuery& query);

OrderedJson stream_page_json(const StreamPage& page);

// The threads of the given roots in the context, with highlights and notebooks,
// each thought once, by created_at then id.
Result<std::vector<Entry>> load_threads(sql::Connection& conn, std::string_view context_id,
                                        const std::vector<std::string>& root_ids);
// Every live link with an end on one of the live thoughts (read in the same
// read), by created_at then id, ends resolved; the thoughts' own ends are not read again.
Result<std::vector<LinkView>> load_entry_links(sql::Connection& conn, const std::vector<const Entry*>& thoughts);
// The same with the ids of the thoughts, each once, already written as one
// JSON array of texts (json_text_array).
Result<std::vector<LinkView>> load_entry_links(sql::Connection& conn, const std::vector<const Entry*>& thoughts,
                                               std::string_view id_list);

}  // namespace mor
