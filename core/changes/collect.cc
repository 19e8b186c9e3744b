/*
 * Folds change records into one event per thing, kept in order of first appearance, and fills in
 * context, parent and ends from the database. Lookups run in rounds: want queues ids, fetch
 * queries them in batches, and column reads what came back. Links, notes and notebook links must
 * be fetched before want_ends can read which entries and notebooks they name, so entries are
 * fetched a second time at the end. After that describe works from memory alone. Last, events with
 * the same group key are counted, and a group over the threshold shrinks to one event where its
 * first member stood.
 */
#include "core/changes/collect.h"

#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace mor {

namespace {

// Ids go to one statement up to this many at a time. The statement is made for
// a power of two of them (the last id repeated to fill it), so the cache holds
// a few shapes of each lookup and no id text is ever spliced into SQL.
constexpr size_t kLookupBatch = 512;

// Smallest power of two not below n: 5 gives 8, 512 stays 512, and 0 gives 1. With at most 512 ids
// in a batch, only the ten sizes from 1 to 512 can occur.
size_t bucket_for(size_t n) {
  size_t size = 1;
  while (size < n) size *= 2;
  return size;
}

// "?, ?, ?" with `count` placeholders, or rows "(?, ?), (?, ?)" of `width` each.
std::string placeholders(size_t count, size_t width = 1) {
  std::string one = "?";
  for (size_t i = 1; i < width; ++i) one += ", ?";
  // Width 1 gives a bare list for IN (...), a larger width gives rows for VALUES: count 2 and
  // width 4 make "(?, ?, ?, ?), (?, ?, ?, ?)".
  if (width > 1) one = "(" + one + ")";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += one;
  }
  return out;
}

// Calls `run(first, end)` for each batch of `count` items in order.
template <class Run>
void in_batches(size_t count, Run&& run) {
  // 1100 items run as 0 to 512, 512 to 1024 and 1024 to 1100. A count of zero never calls run, so
  // no statement gets an empty list. A return inside run ends that batch only; the next one still
  // goes ahead.
  for (size_t start = 0; start < count; start += kLookupBatch) run(start, std::min(count, start + kLookupBatch));
}

using Columns = std::vector<std::optional<std::string>>;

// Rows of one table by id. `select` ends in "IN (" and gives the id first,
// then the columns wanted. Any failure leaves ids unknown, which reads as absent
// values.
class RowsById {
 public:
  // Keeps a view of the text, not a copy, so the text must outlive this object. The string
  // literals in Lookups do.
  explicit RowsById(std::string_view select) : select_(select) {}

  void want(const std::string& id) {
    // Skips ids already found, which lets a later round fetch only what is new. An id that was
    // queried but not found is not remembered, so wanting it again queries it again.
    if (!rows_.contains(id)) wanted_.insert(id);
  }

  void fetch(sql::Connection& conn) {
    // The set is copied to a vector so that ids can be bound by position, and emptied before the
    // queries run, so a failed batch is not tried again by the next fetch.
    std::vector<std::string> ids(wanted_.begin(), wanted_.end());
    wanted_.clear();
    in_batches(ids.size(), [&](size_t first, size_t end) {
      size_t bucket = bucket_for(end - first);
      auto stmt = conn.cached(std::string(select_) + placeholders(bucket) + ")");
      if (!stmt) return;
      // Bind positions count from 1. Three ids fill a bucket of four as a, b, c, c; the repeat
      // changes nothing, because IN tests membership and gives each row once.
      for (size_t i = 0; i < bucket; ++i) stmt->bind(static_cast<int>(i) + 1, ids[std::min(first + i, end - 1)]);
      for (;;) {
        auto row = stmt->step();
        // A failed step and the end of the rows both stop here; rows read before a failure are
        // kept.
        if (!row || !*row) break;
        auto id = stmt->text(0);
        if (!id) continue;
        Columns columns(stmt->column_count() - 1);
        for (size_t i = 0; i < columns.size(); ++i)
          if (auto value = stmt->optional_text(static_cast<int>(i) + 1)) columns[i] = std::move(*value);
        rows_.insert_or_assign(std::move(*id), std::move(columns));
      }
    });
  }

  // Column 0 is the one after the id in the select. An id not found, a null value and an index
  // past the end all give nullopt, so a caller cannot tell them apart.
  std::optional<std::string> column(const std::string& id, size_t i) const {
    auto it = rows_.find(id);
    if (it == rows_.end() || i >= it->second.size()) return std::nullopt;
    return it->second[i];
  }

 private:
  std::string_view select_;
  std::set<std::string> wanted_;
  std::unordered_map<std::string, Columns> rows_;
};

// The live thoughts a notebook links to, oldest link first.
class NotebookThoughts {
 public:
  // Unlike RowsById::want, this does not check what was already fetched. Fetching a notebook twice
  // would append its thoughts twice, so all wants come before the single fetch.
  void want(const std::string& notebook) { wanted_.insert(notebook); }

  void fetch(sql::Connection& conn) {
    std::vector<std::string> ids(wanted_.begin(), wanted_.end());
    wanted_.clear();
    in_batches(ids.size(), [&](size_t first, size_t end) {
      size_t bucket = bucket_for(end - first);
      // Ids are distinct across batches, so all rows of one notebook come from one statement and
      // push_back keeps their order. The id breaks ties between links with the same created_at.
      auto stmt = conn.cached("SELECT exploration_id, thought_id FROM exploration_thought_links WHERE deleted_at IS NULL "
                              "AND exploration_id IN (" + placeholders(bucket) +
                              ") ORDER BY exploration_id, created_at, id");
      if (!stmt) return;
      for (size_t i = 0; i < bucket; ++i) stmt->bind(static_cast<int>(i) + 1, ids[std::min(first + i, end - 1)]);
      for (;;) {
        auto row = stmt->step();
        if (!row || !*row) break;
        auto notebook = stmt->text(0);
        auto thought = stmt->text(1);
        if (notebook && thought) thoughts_[std::move(*notebook)].push_back(std::move(*thought));
      }
    });
  }

  // Must run after this object's fetch and before the last fetch of entries, which supplies the
  // context of each thought.
  void want_all_thoughts(RowsById& entries) const {
    for (const auto& [notebook, thoughts] : thoughts_)
      for (const auto& t : thoughts) entries.want(t);
  }

  const std::vector<std::string>& of(const std::string& notebook) const {
    // One shared empty list serves notebooks without live links and those whose lookup failed, so
    // the returned reference is valid in both cases.
    static const std::vector<std::string> none;
    auto it = thoughts_.find(notebook);
    return it == thoughts_.end() ? none : it->second;
  }

 private:
  std::set<std::string> wanted_;
  std::unordered_map<std::string, std::vector<std::string>> thoughts_;
};

// Everything the events of one batch need to know, gathered in a few statements.
struct Lookups {
  // The column order in these selects is a contract: want_ends and describe read columns by
  // number. In links, 0 to 3 are from_type, from_id, to_type and to_id, so adding a column
  // anywhere but at the end shifts them.
  RowsById contexts{"SELECT id, parent_id FROM contexts WHERE id IN ("};
  RowsById entries{"SELECT id, context_id, parent_id FROM entries WHERE id IN ("};
  RowsById refs{"SELECT id, context_id FROM refs WHERE id IN ("};
  RowsById checkpoints{"SELECT id, context_id FROM checkpoints WHERE id IN ("};
  RowsById links{"SELECT id, from_type, from_id, to_type, to_id FROM links WHERE id IN ("};
  RowsById folders{"SELECT id, parent_id FROM folders WHERE id IN ("};
  RowsById notes{"SELECT id, exploration_id FROM exploration_notes WHERE id IN ("};
  RowsById notebook_links{"SELECT id, exploration_id, thought_id FROM exploration_thought_links WHERE id IN ("};
  RowsById grants{"SELECT id, context_id FROM context_ai_grants WHERE id IN ("};
  RowsById generations{"SELECT id, context_id, exploration_id FROM exploration_generations WHERE id IN ("};
  NotebookThoughts notebook_thoughts;
};

// The table that describes a thing of this kind, if any.
RowsById* table_of(Lookups& l, ChangeEntity entity) {
  switch (entity) {
    case ChangeEntity::Context: return &l.contexts;
    case ChangeEntity::Entry: return &l.entries;
    case ChangeEntity::Ref: return &l.refs;
    case ChangeEntity::Checkpoint: return &l.checkpoints;
    case ChangeEntity::Link: return &l.links;
    case ChangeEntity::Folder: return &l.folders;
    case ChangeEntity::ExplorationNote: return &l.notes;
    case ChangeEntity::ExplorationLink: return &l.notebook_links;
    case ChangeEntity::AiGrant: return &l.grants;
    case ChangeEntity::Generation: return &l.generations;
    // No row is needed for these: a policy's id serves as its context id, a notebook's thoughts
    // come from its links, and a capture gets no further fields.
    case ChangeEntity::Capture:
    case ChangeEntity::Exploration:
    case ChangeEntity::AiPolicy: return nullptr;
  }
  return nullptr;
}

// One thing after its records are merged. created_seq comes from the first record marked as a
// creation and is empty if there was none.
struct Folded {
  ChangeEntity entity;
  std::string id;
  bool deleted = false;
  std::optional<int64_t> created_seq;
};

// The things whose creation record is not their first in the change log.
std::set<size_t> seen_before(sql::Connection& conn, const std::vector<Folded>& things) {
  std::vector<size_t> created;
  for (size_t i = 0; i < things.size(); ++i)
    if (things[i].created_seq) created.push_back(i);
  std::set<size_t> seen;
  in_batches(created.size(), [&](size_t first, size_t end) {
    size_t bucket = bucket_for(end - first);
    // Each VALUES row is (index in things, kind word, id, creation seq). The query returns the
    // index when the log has a row for the same thing with a smaller seq.
    auto stmt = conn.cached("SELECT v.column1 FROM (VALUES " + placeholders(bucket, 4) +
                            ") AS v WHERE EXISTS (SELECT 1 FROM change_log WHERE entity_type = v.column2 AND "
                            "entity_id = v.column3 AND seq < v.column4)");
    // Things of a batch that fails stay out of the result and therefore count as newly created.
    if (!stmt) return;
    for (size_t i = 0; i < bucket; ++i) {
      size_t k = created[std::min(first + i, end - 1)];
      // Row i takes positions 4i + 1 to 4i + 4, so the third row (i = 2) binds 9 to 12.
      int at = static_cast<int>(i) * 4;
      stmt->bind(at + 1, static_cast<int64_t>(k)).bind(at + 2, change_entity_word(things[k].entity));
      stmt->bind(at + 3, things[k].id).bind(at + 4, *things[k].created_seq);
    }
    for (;;) {
      auto row = stmt->step();
      if (!row || !*row) break;
      // The index is range-checked because it comes back as a signed integer. Padding rows can
      // return the same index again, which the set absorbs.
      if (auto k = stmt->integer(0); k && *k >= 0 && static_cast<size_t>(*k) < things.size()) seen.insert(*k);
    }
  });
  return seen;
}

// Asks for the rows that name the thoughts and notebooks at the ends of a thing.
void want_ends(Lookups& l, const Folded& f) {
  auto want_end = [&](const std::optional<std::string>& word, const std::optional<std::string>& id) {
    // Only an entry needs a row of its own here, to learn its context; a context's id is already
    // the answer.
    if (word && id && entity_type_from_name(*word) == ChangeEntity::Entry) l.entries.want(*id);
  };
  // Reads the rows of the first round, so links, notes and notebook_links must be fetched by now.
  // A missing row asks for nothing.
  switch (f.entity) {
    case ChangeEntity::Link:
      want_end(l.links.column(f.id, 0), l.links.column(f.id, 1));
      want_end(l.links.column(f.id, 2), l.links.column(f.id, 3));
      break;
    case ChangeEntity::Exploration: l.notebook_thoughts.want(f.id); break;
    case ChangeEntity::ExplorationNote:
      if (auto notebook = l.notes.column(f.id, 0)) l.notebook_thoughts.want(*notebook);
      break;
    case ChangeEntity::ExplorationLink:
      if (auto thought = l.notebook_links.column(f.id, 1)) l.entries.want(*thought);
      break;
    default: break;
  }
}

// An unknown type word gives no end. An entry whose row was not found still gives one, with its
// context absent.
std::optional<ChangeEnd> end_of(const Lookups& l, std::string_view word, const std::string& id) {
  auto entity = entity_type_from_name(word);
  if (!entity) return std::nullopt;
  ChangeEnd end{*entity, id, std::nullopt};
  if (*entity == ChangeEntity::Context) end.context_id = id;
  if (*entity == ChangeEntity::Entry) end.context_id = l.entries.column(id, 0);
  return end;
}

std::vector<ChangeEnd> notebook_thought_ends(const Lookups& l, const std::string& notebook) {
  std::vector<ChangeEnd> ends;
  for (const auto& t : l.notebook_thoughts.of(notebook))
    if (auto end = end_of(l, "entry", t)) ends.push_back(std::move(*end));
  return ends;
}

// Needs an event with an id, which is dereferenced unchecked, so a group event must not be passed.
// When a row is gone, the event keeps its id and the looked-up fields stay absent.
void describe(const Lookups& l, ChangeEvent& e) {
  const std::string& id = *e.id;
  switch (e.entity) {
    case ChangeEntity::Context:
      e.context_id = id;
      e.parent_id = l.contexts.column(id, 0);
      break;
    case ChangeEntity::Entry:
      e.context_id = l.entries.column(id, 0);
      e.parent_id = l.entries.column(id, 1);
      break;
    case ChangeEntity::Ref: e.context_id = l.refs.column(id, 0); break;
    case ChangeEntity::Capture: break;
    case ChangeEntity::Checkpoint: e.context_id = l.checkpoints.column(id, 0); break;
    case ChangeEntity::Link: {
      // An end needs both type and id. Each side is judged alone, so a link can have two ends, one
      // or none, with the from side first.
      auto from_type = l.links.column(id, 0), from_id = l.links.column(id, 1);
      auto to_type = l.links.column(id, 2), to_id = l.links.column(id, 3);
      if (from_type && from_id)
        if (auto end = end_of(l, *from_type, *from_id)) e.ends.push_back(std::move(*end));
      if (to_type && to_id)
        if (auto end = end_of(l, *to_type, *to_id)) e.ends.push_back(std::move(*end));
      break;
    }
    case ChangeEntity::Folder: e.parent_id = l.folders.column(id, 0); break;
    case ChangeEntity::Exploration: e.ends = notebook_thought_ends(l, id); break;
    case ChangeEntity::ExplorationNote:
      e.parent_id = l.notes.column(id, 0);
      if (e.parent_id) e.ends = notebook_thought_ends(l, *e.parent_id);
      break;
    case ChangeEntity::ExplorationLink: {
      e.parent_id = l.notebook_links.column(id, 0);
      if (auto thought = l.notebook_links.column(id, 1)) {
        if (auto end = end_of(l, "entry", *thought)) {
          // The context is copied before the end is moved into the list.
          e.context_id = end->context_id;
          e.ends.push_back(std::move(*end));
        }
      }
      break;
    }
    case ChangeEntity::AiPolicy: e.context_id = id; break;
    case ChangeEntity::AiGrant: e.context_id = l.grants.column(id, 0); break;
    case ChangeEntity::Generation:
      e.context_id = l.generations.column(id, 0);
      e.parent_id = l.generations.column(id, 1);
      break;
  }
}

using GroupKey = std::tuple<ChangeEntity, ChangeOp, std::optional<std::string>>;

// Fifty new entries in one context make a group, while 25 in each of two contexts stay single.
// Other kinds group across contexts, so their group event has no context.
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
    // things.size() is the index the new thing gets in the push below; a key already present keeps
    // its old index.
    auto [it, fresh] = index.try_emplace({*entity, r.entity_id}, things.size());
    if (fresh) {
      things.push_back({*entity, r.entity_id, r.deleted, r.created ? std::optional(r.seq) : std::nullopt});
      continue;
    }
    Folded& f = things[it->second];
    // Later records overwrite this flag, so records must come in the order they were written.
    f.deleted = r.deleted;
    if (!f.created_seq && r.created) f.created_seq = r.seq;
  }

  // The rows of the things themselves, then those their ends name.
  Lookups lookups;
  // The set holds positions in things, so that vector must not be reordered from here on.
  std::set<size_t> seen = seen_before(conn, things);
  for (const Folded& f : things)
    if (RowsById* table = table_of(lookups, f.entity)) table->want(f.id);
  for (RowsById* table : {&lookups.contexts, &lookups.entries, &lookups.refs, &lookups.checkpoints, &lookups.links,
                          &lookups.folders, &lookups.notes, &lookups.notebook_links, &lookups.grants,
                          &lookups.generations})
    table->fetch(conn);
  for (const Folded& f : things) want_ends(lookups, f);
  lookups.notebook_thoughts.fetch(conn);
  lookups.notebook_thoughts.want_all_thoughts(lookups.entries);
  lookups.entries.fetch(conn);

  std::vector<ChangeEvent> events;
  events.reserve(things.size());
  for (size_t i = 0; i < things.size(); ++i) {
    const Folded& f = things[i];
    ChangeEvent e{f.entity, ChangeOp::Updated, f.id};
    bool created = f.created_seq && !seen.contains(i);
    // Deletion outranks creation: a thing created at seq 7 and deleted at seq 9 in the same
    // records is reported as Deleted.
    e.op = f.deleted ? ChangeOp::Deleted : created ? ChangeOp::Created : ChangeOp::Updated;
    describe(lookups, e);
    events.push_back(std::move(e));
  }

  // Sizes need a full pass first, because a group's first event must already know whether the
  // group is over the threshold.
  std::map<GroupKey, uint32_t> group_sizes;
  for (const ChangeEvent& e : events) ++group_sizes[group_key(e)];
  std::vector<ChangeEvent> kept;
  std::map<GroupKey, bool> group_placed;
  for (ChangeEvent& e : events) {
    GroupKey key = group_key(e);
    uint32_t size = group_sizes[key];
    // Exactly 40 like events stay separate; 41 become one event with size 41.
    if (size <= kGroupThreshold) {
      kept.push_back(std::move(e));
      continue;
    }
    // The lookup inserts false for a new key, so the first member places the group and later
    // members are dropped.
    if (group_placed[key]) continue;
    group_placed[key] = true;
    kept.push_back({e.entity, e.op, std::nullopt, std::get<2>(key), std::nullopt, {}, size});
  }
  return kept;
}

}  // namespace mor
