/*
 * Builds a page of a stream in a fixed sequence: filter and time range pick a source of roots, the
 * query's mode turns it into root positions, the roots grow into threads, and then marks, links
 * and the two flags are added. The root source lives for the whole page, since it is asked for
 * roots first, then for rows it read along the way, and last for whether more roots lie outside.
 * Positions leave choose_roots in ascending order, and set_flags relies on that to find the page's
 * two ends. stream_page puts the whole sequence in one read transaction, while the loaders run on
 * the connection they are given.
 */
#include "core/services/stream/stream_page.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/base/json_text_array.h"
#include "core/records/json_members.h"
#include "core/services/stream/stream_roots.h"
#include "core/services/stream/thread_rows.h"
#include "core/services/thoughts/entry_json.h"
#include "core/services/thoughts/link_json.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

std::vector<std::string> ids_of(const std::vector<StreamPosition>& roots) {
  std::vector<std::string> out;
  out.reserve(roots.size());
  for (const StreamPosition& p : roots) out.push_back(p.id);
  return out;
}

// What every root query of one page shares.
struct PageReader {
  // Held by reference, so the query must outlive the reader.
  const StreamQuery& query;
  // Null until load_stream_page picks the source; roots() and more() use it without a check.
  std::unique_ptr<StreamRoots> found;

  // The limit counts from the end that `descending` names: the roots nearest before a bound need a
  // descending read and come back latest first, so such callers reverse them.
  Result<std::vector<StreamPosition>> roots(const std::optional<RootBound>& bound, bool descending, int64_t limit) {
    return found->take(bound, descending, limit);
  }
  Result<bool> more(std::string_view comparison, const StreamPosition& at) {
    return found->any(RootBound{comparison, at});
  }
};

Result<StreamPosition> position(const std::string& cursor) { return parse_stream_cursor(cursor); }

// The roots of the page in ascending order, by the first mode the query names.
Result<std::vector<StreamPosition>> choose_roots(PageReader& r, int64_t limit) {
  // Each cursor is parsed only in the branch that uses it, so an unreadable one in a field that is
  // passed over gives no error.
  const StreamQuery& q = r.query;
  if (q.around) {
    MOR_ASSIGN(StreamPosition at, position(*q.around));
    // The share kept for the cursor's own root and those before it, at least one: limit 6 gives 3
    // and 3, limit 5 gives 2 and 3 after. With limit 1 both sides still ask for one, so the page
    // can hold two roots.
    const int64_t half = std::max<int64_t>(1, limit / 2);
    MOR_ASSIGN(auto after, r.roots(RootBound{">", at}, false, std::max<int64_t>(limit - half, 1)));
    // This side takes whatever the first read left unused, so a cursor at the last root still
    // fills the page from before it. "<=" here and ">" above split the roots at the cursor without
    // overlap.
    MOR_ASSIGN(auto upto,
               r.roots(RootBound{"<=", at}, true, std::max<int64_t>(limit - static_cast<int64_t>(after.size()), 1)));
    // Too few roots stand at or before the cursor, so the later side is read again with the larger
    // remainder. Around the 2nd of twenty roots with limit 6, upto holds 2, less than 3, and the
    // second read takes 4, giving roots 1 to 6.
    if (static_cast<int64_t>(upto.size()) < half) {
      MOR_ASSIGN(after,
                 r.roots(RootBound{">", at}, false, std::max<int64_t>(limit - static_cast<int64_t>(upto.size()), 1)));
    }
    std::reverse(upto.begin(), upto.end());
    upto.insert(upto.end(), after.begin(), after.end());
    return upto;
  }
  if (q.before) {
    MOR_ASSIGN(StreamPosition at, position(*q.before));
    // Descending picks the roots closest to the cursor; an ascending read with the same limit
    // would return the oldest ones of the context instead.
    MOR_ASSIGN(auto roots, r.roots(RootBound{"<", at}, true, limit));
    std::reverse(roots.begin(), roots.end());
    return roots;
  }
  if (q.after) {
    MOR_ASSIGN(StreamPosition at, position(*q.after));
    return r.roots(RootBound{">", at}, false, limit);
  }
  // An `oldest` of false is the same as none: both fall through to the latest roots.
  if (q.oldest.value_or(false)) return r.roots(std::nullopt, false, limit);
  MOR_ASSIGN(auto roots, r.roots(std::nullopt, true, limit));
  std::reverse(roots.begin(), roots.end());
  return roots;
}

// Needs the roots in ascending order. The questions go to the same source as the page, so the
// flags speak only of roots within its filter and range.
Status set_flags(PageReader& r, const std::vector<StreamPosition>& roots, StreamPage& page) {
  const StreamQuery& q = r.query;
  // The first and last root are themselves left out by the strict comparisons.
  if (!roots.empty()) {
    MOR_ASSIGN(page.older, r.more("<", roots.front()));
    MOR_ASSIGN(page.newer, r.more(">", roots.back()));
    return {};
  }
  // With no root to measure from, the cursor stands in. An empty page before it already proves
  // that nothing is older, so only the other side is asked, this time with the cursor's own
  // position included. Without either cursor, an empty page means there are no roots at all and
  // both flags stay false.
  if (q.before) {
    MOR_ASSIGN(StreamPosition at, position(*q.before));
    MOR_ASSIGN(page.newer, r.more(">=", at));
  } else if (q.after) {
    MOR_ASSIGN(StreamPosition at, position(*q.after));
    MOR_ASSIGN(page.older, r.more("<=", at));
  }
  return {};
}

// Each thought once, by created_at then id: a thought reached from two roots is on the page once.
std::vector<Entry> each_once_in_order(std::vector<std::vector<Entry>>& threads, std::vector<Entry> entries) {
  // Counts every row, duplicates included, so that no push_back below can reallocate. A short id
  // is stored inside its string object, and moving the entries would leave the views in `taken`
  // dangling.
  size_t rows = entries.size();
  for (const auto& thread : threads) rows += thread.size();
  entries.reserve(rows);  // the set below looks at ids in place
  std::unordered_set<std::string_view> taken;
  for (const Entry& e : entries) taken.insert(e.id);
  for (auto& thread : threads)
    for (Entry& e : thread) {
      if (taken.contains(e.id)) continue;
      entries.push_back(std::move(e));
      // The view is taken from the stored entry, since the one in the thread has just been moved
      // from.
      taken.insert(entries.back().id);
    }
  // Sorting moves the ids under the views as well, so `taken` must not be used from here on.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.created_at, a.id) < std::tie(b.created_at, b.id);
  });
  return entries;
}

std::vector<ThreadSeed> seeds_of(std::string_view context_id, const std::vector<std::string>& root_ids) {
  std::vector<ThreadSeed> seeds;
  seeds.reserve(root_ids.size());
  for (const std::string& id : root_ids) seeds.push_back(ThreadSeed{id, std::string(context_id)});
  return seeds;
}

// The thoughts of the roots' threads, each once, by created_at then id, without their marks.
Result<std::vector<Entry>> unique_thread_thoughts(sql::Connection& conn, std::string_view context_id,
                                                  const std::vector<std::string>& root_ids) {
  MOR_ASSIGN(auto threads, read_thread_thoughts(conn, seeds_of(context_id, root_ids)));
  return each_once_in_order(threads, {});
}

// The same where the roots were read whole as they were chosen: only those
// with something beneath them are walked down.
Result<std::vector<Entry>> threads_below_read_roots(sql::Connection& conn, std::string_view context_id,
                                                    const std::vector<StreamPosition>& roots,
                                                    std::vector<RootRow> read) {
  // The keys are views of the ids inside `read`, which must therefore stay in place while the map
  // is used.
  std::unordered_map<std::string_view, RootRow*> by_id;
  by_id.reserve(read.size());
  for (RootRow& r : read) by_id.try_emplace(r.row.id, &r);
  std::vector<Entry> alone;
  std::vector<std::string> walked;
  alone.reserve(roots.size());
  for (const StreamPosition& p : roots) {
    auto it = by_id.find(p.id);
    // A root with no row in `read` is walked too. A walked root's own row is not kept, because it
    // comes back as part of its thread.
    if (it == by_id.end() || it->second->below) {
      walked.push_back(p.id);
    } else {
      RootRow* root = it->second;
      // Erased before the row is moved, because the key views that row's id. A repeat of the root
      // is then not found and is walked, and each_once_in_order drops the second copy.
      by_id.erase(it);  // a root given twice is moved from once
      alone.push_back(std::move(root->row));
    }
  }
  std::vector<std::vector<Entry>> threads;
  if (!walked.empty()) {
    MOR_ASSIGN(threads, read_thread_thoughts(conn, seeds_of(context_id, walked)));
  }
  return each_once_in_order(threads, std::move(alone));
}

std::string id_list_of(const std::vector<Entry>& entries) {
  std::vector<std::string> ids;
  ids.reserve(entries.size());
  for (const Entry& e : entries) ids.push_back(e.id);
  return json_text_array(ids);
}

}  // namespace

Result<std::vector<Entry>> load_threads(sql::Connection& conn, std::string_view context_id,
                                        const std::vector<std::string>& root_ids) {
  // Marks wait until duplicates are gone, so each thought is listed once for them.
  MOR_ASSIGN(std::vector<Entry> entries, unique_thread_thoughts(conn, context_id, root_ids));
  MOR_TRY(attach_listed_marks(conn, id_list_of(entries), entries));
  return entries;
}

Result<std::vector<LinkView>> load_entry_links(sql::Connection& conn, const std::vector<const Entry*>& thoughts) {
  if (thoughts.empty()) return std::vector<LinkView>{};
  std::vector<std::string> entry_ids;
  entry_ids.reserve(thoughts.size());
  std::unordered_set<std::string_view> listed;
  // A thought given twice is listed once, as the overload taking the list requires.
  for (const Entry* e : thoughts)
    if (listed.insert(e->id).second) entry_ids.push_back(e->id);
  return load_entry_links(conn, thoughts, json_text_array(entry_ids));
}

Result<std::vector<LinkView>> load_entry_links(sql::Connection& conn, const std::vector<const Entry*>& thoughts,
                                               std::string_view id_list) {
  // The list must name the same thoughts as `thoughts`. An id that is only in the list would have
  // its links found, but its own end would be noted as not live.
  if (thoughts.empty()) return std::vector<LinkView>{};
  std::unordered_map<std::string_view, const Entry*> read;
  for (const Entry* e : thoughts) read.try_emplace(e->id, e);
  // Both directions straight from the ids, each link once (one between two of
  // them is found twice), by created_at then id; each with the live row of the
  // thought at its other end, so that the ends off the page need no read of their own.
  static const std::string sql = [] {
    // Both joined tables have columns such as id and created_at, so each link column gets its
    // prefix: "id, from_type" becomes "l.id, l.from_type". The search resumes two characters on,
    // past the separator just handled.
    std::string columns = "l." + std::string(kLinkColumns);
    for (size_t at = columns.find(", "); at != std::string::npos; at = columns.find(", ", at + 2))
      columns.insert(at + 2, "l.");
    // These five columns follow the link's own, and the reading loop finds them by counting back
    // from the end, so a change here needs one there. CROSS JOIN keeps SQLite from reordering the
    // tables: the ids drive the search and links are looked up for each.
    const std::string other = ", l.rowid, o.id, o.body, o.context_id, o.kind FROM json_each(?1) j CROSS JOIN links l ";
    // INDEXED BY makes preparing the statement fail if the named index cannot be used, rather than
    // fall back to a scan.
    return "SELECT " + columns + other + "INDEXED BY links_from "
           "ON l.from_type = 'entry' AND l.from_id = j.value AND l.deleted_at IS NULL "
           "LEFT JOIN entries o ON l.to_type = 'entry' AND o.id = l.to_id AND o.deleted_at IS NULL "
           "UNION ALL SELECT " + columns + other + "INDEXED BY links_to "
           "ON l.to_type = 'entry' AND l.to_id = j.value AND l.deleted_at IS NULL "
           "LEFT JOIN entries o ON l.from_type = 'entry' AND o.id = l.from_id AND o.deleted_at IS NULL";
  }();
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id_list);
  const int rowid_column = sqlite3_column_count(stmt.raw()) - 5;
  std::vector<Link> links;
  std::unordered_set<int64_t> seen;
  LinkEndCache ends;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(int64_t rowid, stmt.integer(rowid_column));
    // A link between two listed thoughts comes once from each half of the UNION ALL, and so does a
    // link from a thought to itself.
    if (!seen.insert(rowid).second) continue;
    MOR_ASSIGN(Link link, link_from_row(stmt));
    // NULL here means that the other end is not an entry or has no live row.
    if (!stmt.is_null(rowid_column + 1)) {
      MOR_ASSIGN(std::string id, stmt.text(rowid_column + 1));
      // An end among the thoughts read is left for note_end, and one already cached is not built
      // again, so its body is not fetched a second time.
      if (!read.contains(id) && !ends.contains({EntityType::Entry, id})) {
        MOR_ASSIGN(std::string body, stmt.text(rowid_column + 2));
        MOR_ASSIGN(auto context, stmt.optional_text(rowid_column + 3));
        MOR_ASSIGN(auto kind, stmt.optional_text(rowid_column + 4));
        // Built in a statement of its own because the next one moves `id` into the key.
        LinkEnd end = stored_thought_link_end(id, body, std::move(context), std::move(kind));
        ends.emplace(std::make_pair(EntityType::Entry, std::move(id)), std::move(end));
      }
    }
    links.push_back(std::move(link));
  }
  // The cached statement is done with before resolve_link_endpoints gets the connection.
  stmt.reset();
  std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
    return std::tie(a.created_at, a.id) < std::tie(b.created_at, b.id);
  });
  // The ends among the thoughts read are made from them; any other thought at
  // an end came with its link, so one not there is not live.
  auto note_end = [&](EntityType type, const std::string& id) {
    // Ends of other types, such as a context, are not put in the cache here and are left to
    // resolve_link_endpoints.
    if (type != EntityType::Entry) return;
    std::pair<EntityType, std::string> key{type, id};
    if (ends.contains(key)) return;
    if (auto it = read.find(id); it != read.end()) {
      ends.emplace(std::move(key), thought_link_end(*it->second));
    } else {
      // The empty value records a known absence, as opposed to an end not yet looked up.
      ends.emplace(std::move(key), std::nullopt);
    }
  };
  for (const Link& link : links) {
    note_end(link.from_type, link.from_id);
    note_end(link.to_type, link.to_id);
  }
  return resolve_link_endpoints(conn, links, ends);
}

Result<StreamPage> load_stream_page(sql::Connection& conn, const StreamQuery& query) {
  const int64_t limit = query.limit ? std::clamp<int64_t>(*query.limit, 1, kMaxStreamLimit) : kDefaultStreamLimit;
  std::optional<RootRange> range;
  // One bound is enough to make a range, and the missing one is opened to the limit of int64. The
  // lower bound is included and the upper is not: from 3 before 6 takes 3, 4 and 5.
  if (query.created_from || query.created_before)
    range = RootRange{query.created_from.value_or(std::numeric_limits<int64_t>::min()),
                      query.created_before.value_or(std::numeric_limits<int64_t>::max())};
  PageReader reader{query, nullptr};
  // A filter that normalizes to nothing reads the plain stream, as if none had been given.
  if (auto filter = normalize_stream_filter(query.filter)) {
    MOR_ASSIGN(reader.found, filtered_stream_roots(conn, query.context_id, *filter, range));
  } else {
    reader.found = plain_stream_roots(conn, query.context_id, range);
  }
  MOR_ASSIGN(std::vector<StreamPosition> roots, choose_roots(reader, limit));
  StreamPage page;
  // Taken only after choose_roots, whose reads gather the rows. When there are none, all the roots
  // are walked by id. The source must still answer any() afterwards, for the flags.
  if (std::vector<RootRow> read = reader.found->take_rows(); !read.empty()) {
    MOR_ASSIGN(page.entries, threads_below_read_roots(conn, query.context_id, roots, std::move(read)));
  } else {
    MOR_ASSIGN(page.entries, unique_thread_thoughts(conn, query.context_id, ids_of(roots)));
  }
  // The page's ids are written once for the marks and the links.
  const std::string id_list = id_list_of(page.entries);
  MOR_TRY(attach_listed_marks(conn, id_list, page.entries));
  // These point into page.entries, which must not grow or be reordered until the links are loaded.
  std::vector<const Entry*> thoughts;
  thoughts.reserve(page.entries.size());
  for (const Entry& e : page.entries) thoughts.push_back(&e);
  MOR_ASSIGN(page.links, load_entry_links(conn, thoughts, id_list));
  MOR_TRY(set_flags(reader, roots, page));
  return page;
}

Result<StreamPage> stream_page(const Vault& vault, const StreamQuery& query) {
  return with_read_tx(*vault.shared, [&](sql::Connection& conn) { return load_stream_page(conn, query); });
}

OrderedJson stream_page_json(const StreamPage& page) {
  JsonMembers j(4);
  j.add("entries", entries_json(page.entries));
  j.add("links", link_views_json(page.links));
  j.add("older", page.older);
  j.add("newer", page.newer);
  return j.take();
}

}  // namespace mor
