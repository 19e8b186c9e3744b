// Links with both ends resolved into what the pages and the export show. A
// link whose end no longer exists (deleted or never there) is left out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/entry.h"
#include "core/records/link.h"
#include "core/vault/vault.h"

namespace mor {

struct LinkEnd {
  EntityType entity_type = EntityType::Context;
  std::string id;
  std::string label;
  std::optional<std::string> context_id;
  std::optional<std::string> kind;
};

struct LinkView {
  Link link;
  LinkEnd from;
  LinkEnd to;
};

// One call's memory of looked-up ends, found or not.
using LinkEndCache = std::map<std::pair<EntityType, std::string>, std::optional<LinkEnd>>;

// None when the thing is deleted or missing (notebooks and notes are never ends).
Result<std::optional<LinkEnd>> lookup_link_end(LinkEndCache& cache, sql::Connection& conn, EntityType type,
                                               const std::string& id);

// The views of the links whose both ends resolve, in the order given.
Result<std::vector<LinkView>> resolve_link_endpoints(sql::Connection& conn, const std::vector<Link>& links);
// The same with the ends the cache already holds taken from it.
Result<std::vector<LinkView>> resolve_link_endpoints(sql::Connection& conn, const std::vector<Link>& links,
                                                     LinkEndCache& cache);
// The end a live thought makes from its stored body, context and kind, as its lookup would give it.
LinkEnd stored_thought_link_end(std::string id, std::string_view body, std::optional<std::string> context_id,
                                std::optional<std::string> kind);
// The end a live thought already read makes, as its lookup would give it.
LinkEnd thought_link_end(const Entry& thought);

// Live links from or to the context or any of its live thoughts, each once,
// ordered by created_at, then id.
Result<std::vector<LinkView>> list_context_links(sql::Connection& conn, std::string_view context_id);
Result<std::vector<LinkView>> list_context_links(const Vault& vault, std::string_view context_id);

}  // namespace mor
