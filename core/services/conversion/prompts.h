// The two prompts of each request of a conversion and the sources it sends.
// A map request renumbers the tags of its items and a reduce request those its
// parts cite, per request (t12, t40, n3 become t1, t2, n1); the write request
// cites the conversion's own tags, and a scope of version 1 keeps every tag.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/services/conversion/generation.h"
#include "core/services/conversion/next_request.h"
#include "core/sql/connection.h"

namespace mor {

struct ManifestItem {
  std::string source;  // the item's source_type word
  std::string id;
  int64_t rev = 0;  // read again when the prompt is built
  bool operator==(const ManifestItem&) const = default;
};

struct RequestPrompts {
  std::string system;
  std::string user;
  std::vector<ManifestItem> items;  // in the order of the user prompt
};

// The source row's rev, from the table its source_type names; Db when there is no row.
Result<int64_t> current_source_rev(sql::Connection& conn, const ScopeItem& item);

// Each unit rendered as one more part, and a manifest item for each of its
// own (not continued) item lines. Invalid "a conversion names a part it does
// not have" for a position beyond the scope's units.
Status render_request_units(sql::Connection& conn, const Scope& scope, std::span<const ScopeItem> items,
                            std::span<const uint64_t> units, std::vector<std::string>& parts,
                            std::vector<ManifestItem>& manifest);

// Inside the run's step transaction, so the revs describe what is rendered.
// `part_texts`: every completed request's reply in the conversion's own tags,
// by request id; a missing one makes an empty part.
Result<RequestPrompts> build_prompts(sql::Connection& conn, const Generation& conversion, const PlannedRequest& request,
                                     const std::map<std::string, std::string>& part_texts);

}  // namespace mor
