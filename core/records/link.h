// A link: a typed, directed relation between two things of the vault. The
// ends are named by EntityType word and id; nothing ties them to their rows,
// so an end can be gone while the link stays live.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/actor.h"
#include "core/records/entity_type.h"
#include "core/sql/connection.h"

namespace mor {

enum class Relation { Related, DerivedFrom, Answers, Supersedes, EvolvedFrom, Cites };

std::string_view relation_word(Relation relation);
std::optional<Relation> relation_from_word(std::string_view word);

struct Link {
  std::string id;
  EntityType from_type = EntityType::Context;
  std::string from_id;
  EntityType to_type = EntityType::Context;
  std::string to_id;
  Relation relation = Relation::Related;
  std::string note;
  int64_t created_at = 0;
  Actor origin;
};

inline constexpr std::string_view kLinkColumns =
    "id, from_type, from_id, to_type, to_id, relation, note, created_at, origin_kind, origin_identity";

// A word outside EntityType or Relation fails the row.
Result<Link> link_from_row(const sql::Statement& row);

// Every remaining row of `stmt` as a link, in order.
Result<std::vector<Link>> links_from_rows(sql::Statement& stmt);

}  // namespace mor
