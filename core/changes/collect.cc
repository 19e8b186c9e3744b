#include "core/changes/collect.h"

#include <array>
#include <map>
#include <tuple>

namespace mor {

namespace {

// Runs a one-row lookup by id and gives its first N text columns; any failure,
// missing row or NULL gives none for that column.
template <size_t N = 1>
std::array<std::optional<std::string>, N> lookup_row(sql::Connection& conn, std::string_view sql, std::string_view id) {
  std::array<std::optional<std::string>, N> out;
  auto stmt = conn.cached(sql);
  if (!stmt) return out;
  stmt->bind(1, id);
  auto row = stmt->step();
  if (!row || !*row) return out;
  for (size_t i = 0; i < N; ++i)
    if (auto value = stmt->optional_text(static_cast<int>(i))) out[i] = std::move(*value);
  return out;
}

std::optional<std::string> lookup(sql::Connection& conn, std::string_view sql, std::string_view id) {
  return std::move(lookup_row<1>(conn, sql, id)[0]);
}

std::optional<ChangeEnd> end_of(sql::Connection& conn, std::string_view word, const std::string& id) {
  auto entity = entity_type_from_name(word);
  if (!entity) return std::nullopt;
  ChangeEnd end{*entity, id, std::nullopt};
  if (*entity == ChangeEntity::Context) end.context_id = id;
  if (*entity == ChangeEntity::Entry) end.context_id = lookup(conn, "SELECT context_id FROM entries WHERE id = ?1", id);
  return end;
}

std::vector<ChangeEnd> notebook_thought_ends(sql::Connection& conn, std::string_view notebook) {
  std::vector<ChangeEnd> ends;
  auto stmt = conn.cached(
      "SELECT thought_id FROM exploration_thought_links WHERE exploration_id = ?1 AND deleted_at IS NULL "
      "ORDER BY created_at, id");
  if (!stmt) return ends;
  stmt->bind(1, notebook);
  std::vector<std::string> thoughts;
  for (;;) {
    auto row = stmt->step();
    if (!row) return {};
    if (!*row) break;
    auto id = stmt->text(0);
    if (id) thoughts.push_back(std::move(*id));
  }
  for (const auto& t : thoughts)
    if (auto end = end_of(conn, "entry", t)) ends.push_back(std::move(*end));
  return ends;
}

bool seen_before(sql::Connection& conn, ChangeEntity entity, const std::string& id, int64_t seq) {
  auto stmt = conn.cached("SELECT 1 FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 AND seq < ?3 LIMIT 1");
  if (!stmt) return false;
  stmt->bind(1, change_entity_word(entity)).bind(2, id).bind(3, seq);
  auto row = stmt->step();
  return row && *row;
}

void describe(sql::Connection& conn, ChangeEvent& e) {
  const std::string& id = *e.id;
  switch (e.entity) {
    case ChangeEntity::Context:
      e.context_id = id;
      e.parent_id = lookup(conn, "SELECT parent_id FROM contexts WHERE id = ?1", id);
      break;
    case ChangeEntity::Entry: {
      auto [context, parent] = lookup_row<2>(conn, "SELECT context_id, parent_id FROM entries WHERE id = ?1", id);
      e.context_id = std::move(context);
      e.parent_id = std::move(parent);
      break;
    }
    case ChangeEntity::Ref:
      e.context_id = lookup(conn, "SELECT context_id FROM refs WHERE id = ?1", id);
      break;
    case ChangeEntity::Capture:
      break;
    case ChangeEntity::Checkpoint:
      e.context_id = lookup(conn, "SELECT context_id FROM checkpoints WHERE id = ?1", id);
      break;
    case ChangeEntity::Link: {
      auto [from_type, from_id, to_type, to_id] =
          lookup_row<4>(conn, "SELECT from_type, from_id, to_type, to_id FROM links WHERE id = ?1", id);
      if (from_type && from_id)
        if (auto end = end_of(conn, *from_type, *from_id)) e.ends.push_back(std::move(*end));
      if (to_type && to_id)
        if (auto end = end_of(conn, *to_type, *to_id)) e.ends.push_back(std::move(*end));
      break;
    }
    case ChangeEntity::Folder:
      e.parent_id = lookup(conn, "SELECT parent_id FROM folders WHERE id = ?1", id);
      break;
    case ChangeEntity::Exploration:
      e.ends = notebook_thought_ends(conn, id);
      break;
    case ChangeEntity::ExplorationNote:
      e.parent_id = lookup(conn, "SELECT exploration_id FROM exploration_notes WHERE id = ?1", id);
      if (e.parent_id) e.ends = notebook_thought_ends(conn, *e.parent_id);
      break;
    case ChangeEntity::ExplorationLink: {
      auto [notebook, thought] =
          lookup_row<2>(conn, "SELECT exploration_id, thought_id FROM exploration_thought_links WHERE id = ?1", id);
      e.parent_id = std::move(notebook);
      if (thought) {
        if (auto end = end_of(conn, "entry", *thought)) {
          e.context_id = end->context_id;
          e.ends.push_back(std::move(*end));
        }
      }
      break;
    }
    case ChangeEntity::AiPolicy:
      e.context_id = id;
      break;
    case ChangeEntity::AiGrant:
      e.context_id = lookup(conn, "SELECT context_id FROM context_ai_grants WHERE id = ?1", id);
      break;
    case ChangeEntity::Generation: {
      auto [context, notebook] =
          lookup_row<2>(conn, "SELECT context_id, exploration_id FROM exploration_generations WHERE id = ?1", id);
      e.context_id = std::move(context);
      e.parent_id = std::move(notebook);
      break;
    }
  }
}

struct Folded {
  ChangeEntity entity;
  std::string id;
  bool deleted = false;
  std::optional<int64_t> created_seq;
};

using GroupKey = std::tuple<ChangeEntity, ChangeOp, std::optional<std::string>>;

GroupKey group_key(const ChangeEvent& e) {
  bool by_context = e.entity == ChangeEntity::Entry || e.entity == ChangeEntity::Ref ||
                    e.entity == ChangeEntity::Checkpoint;
  return {e.entity, e.op, by_context ? e.context_id : std::nullopt};
}

}  // namespace

std::vector<ChangeEvent> collect_changes(sql::Connection& conn, const std::vector<ChangeRecord>& records) {
  std::vector<Folded> things;
  std::map<std::pair<ChangeEntity, std::string>, size_t> index;
  for (const ChangeRecord& r : records) {
    auto entity = entity_type_from_name(r.entity_type);
    if (!entity) continue;
    auto [it, fresh] = index.try_emplace({*entity, r.entity_id}, things.size());
    if (fresh) {
      things.push_back({*entity, r.entity_id, r.deleted, r.created ? std::optional(r.seq) : std::nullopt});
      continue;
    }
    Folded& f = things[it->second];
    f.deleted = r.deleted;
    if (!f.created_seq && r.created) f.created_seq = r.seq;
  }

  std::vector<ChangeEvent> events;
  events.reserve(things.size());
  for (const Folded& f : things) {
    ChangeEvent e{f.entity, ChangeOp::Updated, f.id};
    bool created = f.created_seq && !seen_before(conn, f.entity, f.id, *f.created_seq);
    e.op = f.deleted ? ChangeOp::Deleted : created ? ChangeOp::Created : ChangeOp::Updated;
    describe(conn, e);
    events.push_back(std::move(e));
  }

  std::map<GroupKey, uint32_t> group_sizes;
  for (const ChangeEvent& e : events) ++group_sizes[group_key(e)];
  std::vector<ChangeEvent> kept;
  std::map<GroupKey, bool> group_placed;
  for (ChangeEvent& e : events) {
    GroupKey key = group_key(e);
    uint32_t size = group_sizes[key];
    if (size <= kGroupThreshold) {
      kept.push_back(std::move(e));
      continue;
    }
    if (group_placed[key]) continue;
    group_placed[key] = true;
    kept.push_back({e.entity, e.op, std::nullopt, std::get<2>(key), std::nullopt, {}, size});
  }
  return kept;
}

}  // namespace mor
