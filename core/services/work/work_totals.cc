#include "core/services/work/work_totals.h"

#include <algorithm>
#include <functional>

#include "core/services/work/work_session.h"

namespace mor {

namespace {

constexpr size_t kMostBounds = 401;
constexpr std::string_view kBoundsText = "the bounds of the days must be increasing, at least two and at most 401";

bool usable_bounds(std::span<const int64_t> bounds) {
  if (bounds.size() < 2 || bounds.size() > kMostBounds) return false;
  return std::adjacent_find(bounds.begin(), bounds.end(), std::greater_equal<>()) == bounds.end();
}

struct Stretch {
  bool deep;
  int64_t start;
  int64_t end;
};

// Where an interval ends for counting: its end, else now on this device, else the last heartbeat elsewhere.
#define MOR_STRETCH_END                                                                                  \
  "COALESCE(i.ended_at, CASE WHEN s.device_id = ?4 THEN MAX(?3, i.started_at) "                         \
  "ELSE MAX(COALESCE(s.heartbeat_at, i.started_at), i.started_at) END)"
#define MOR_STRETCHES "SELECT s.mode, i.started_at, " MOR_STRETCH_END " FROM work_intervals i "
#define MOR_STRETCH_JOIN " JOIN work_sessions s ON s.id = i.session_id WHERE i.started_at < ?2 "
constexpr std::string_view kStretchesSql =
    MOR_STRETCHES MOR_STRETCH_JOIN
    // Tested on the interval alone first, so that the sessions of intervals ended before the range are never read.
    "AND (i.ended_at IS NULL OR i.ended_at > ?1) AND " MOR_STRETCH_END " > ?1";
// The same rows found by their end: those that end after the range begins, then the open ones.
constexpr std::string_view kStretchesByEndSql =
    MOR_STRETCHES "INDEXED BY read_intervals_by_end" MOR_STRETCH_JOIN "AND i.ended_at > ?1 "
    "UNION ALL " MOR_STRETCHES "INDEXED BY read_intervals_by_end" MOR_STRETCH_JOIN
    "AND i.ended_at IS NULL AND " MOR_STRETCH_END " > ?1";
#undef MOR_STRETCH_JOIN
#undef MOR_STRETCHES
#undef MOR_STRETCH_END

}  // namespace

OrderedJson day_totals_json(const std::vector<DayTotal>& days) {
  OrderedJson list = OrderedJson::array();
  for (const DayTotal& d : days) {
    OrderedJson j = OrderedJson::object();
    j["from"] = d.from;
    j["to"] = d.to;
    j["deep_ms"] = d.deep_ms;
    j["shallow_ms"] = d.shallow_ms;
    list.push_back(std::move(j));
  }
  return list;
}

Result<std::vector<DayTotal>> work_totals(const Vault& vault, std::span<const int64_t> bounds, int64_t now) {
  if (!usable_bounds(bounds)) return fail(CoreError::invalid(std::string(kBoundsText)));
  VaultShared& shared = *vault.shared;
  auto read = [&](sql::Connection& conn) -> Result<std::vector<Stretch>> {
    MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? kStretchesByEndSql : kStretchesSql));
    stmt.bind(1, bounds.front()).bind(2, bounds.back()).bind(3, now).bind(4, shared.device_id);
    std::vector<Stretch> out;
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      MOR_ASSIGN(std::string mode, stmt.text(0));
      auto m = work_mode_from_word(mode);
      if (!m) return fail(sql::conversion_error(0, "unknown WorkMode: " + mode));
      Stretch s{*m == WorkMode::Deep, 0, 0};
      MOR_ASSIGN(s.start, stmt.integer(1));
      MOR_ASSIGN(s.end, stmt.integer(2));
      out.push_back(s);
    }
    return out;
  };
  MOR_ASSIGN(std::vector<Stretch> stretches, with_reader(shared, read));

  std::vector<DayTotal> days;
  days.reserve(bounds.size() - 1);
  for (size_t k = 0; k + 1 < bounds.size(); ++k) days.push_back({bounds[k], bounds[k + 1], 0, 0});
  // Each stretch touches only the days it overlaps: found by binary search over the bounds.
  for (const Stretch& s : stretches) {
    auto first = std::upper_bound(bounds.begin(), bounds.end(), s.start);
    size_t k = first == bounds.begin() ? 0 : size_t(first - bounds.begin()) - 1;
    for (; k < days.size() && days[k].from < s.end; ++k) {
      const int64_t part = std::min(s.end, days[k].to) - std::max(s.start, days[k].from);
      if (part <= 0) continue;
      (s.deep ? days[k].deep_ms : days[k].shallow_ms) += part;
    }
  }
  return days;
}

}  // namespace mor
