// A context's live, unmoved thoughts, each with what the stream's predicates
// ask of it, read once for a whole context: by the head's counts and by the
// filtered pages that must weigh most of the context (stray thoughts,
// notebooks). With the read indexes, whether a thought answers a question and
// whether it lies in a notebook come from the vault's live answers links and
// notebook links, each read in one statement and joined here by id, instead
// of two index lookups for every thought; in a small context or without them,
// from those lookups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/services/stream/id_places.h"
#include "core/services/stream/stream_filter.h"
#include "core/sql/connection.h"

namespace mor {

enum class ThoughtKind : uint8_t { Question, Action, Insight, Fact, Plain, Other };
enum class ThoughtState : uint8_t { Open, Resolved, Dropped, Other };

struct ContextThought {
  int64_t rid = 0;
  std::string_view id;  // both kept by the read (ContextThoughts::ids)
  std::optional<std::string_view> parent_id;
  ThoughtKind kind = ThoughtKind::Other;
  ThoughtState state = ThoughtState::Other;
  bool in_progress = false;
  bool considered = false;
  bool answer = false;    // answers a live question of its own context
  bool notebook = false;  // linked to a live notebook by a live link
  int64_t parent_row = -1;  // the parent's place in the rows when it is one of them
};

// A live thought of the context, moved or not.
struct LiveThought {
  int64_t rid = 0;
  std::optional<std::string> parent_id;
};

// The questions a thought answers by a live answers link: a chain through
// ContextThoughts::answer_links.
struct AnswerLink {
  std::string_view to;
  uint32_t next = 0;  // the next link's place plus one, 0 at the end
};

// Holds the bytes its rows' ids point into: moved, never copied.
struct ContextThoughts {
  ContextThoughts() = default;
  ContextThoughts(ContextThoughts&&) = default;
  ContextThoughts& operator=(ContextThoughts&&) = default;
  ContextThoughts(const ContextThoughts&) = delete;
  ContextThoughts& operator=(const ContextThoughts&) = delete;

  // The row of that id, if one was read.
  const ContextThought* find(std::string_view id) const {
    const size_t place = by_id.find(id);
    return place == IdPlaces::kNone ? nullptr : &rows[place];
  }
  // Calls `each(question id)` for every live answers link from the thought;
  // kept when read set-wise (`set_wise`). Stops at the first failure.
  template <typename Each>
  Status each_answered(std::string_view from, Each&& each) const {
    const size_t chain = answers_from.find(from);
    if (chain == IdPlaces::kNone) return {};
    for (uint32_t at = answer_chains[chain].first; at != 0; at = answer_links[at - 1].next)
      MOR_TRY(each(answer_links[at - 1].to));
    return {};
  }

  IdArena ids;
  std::vector<ContextThought> rows;
  IdPlaces by_id;  // into rows
  // The live answers links of the vault, by the thought they start from.
  struct Chain {
    std::string_view from;
    uint32_t first = 0, last = 0;  // places plus one in answer_links
  };
  IdPlaces answers_from;  // into answer_chains
  std::vector<Chain> answer_chains;
  std::vector<AnswerLink> answer_links;
  bool set_wise = false;
};

// Whether the context's facts are read set-wise on the connection: the read
// indexes are there and the context is big enough for that to pay.
Result<bool> reads_set_wise(sql::Connection& conn, std::string_view context_id);
// Reads them on the caller's connection (its lock or read transaction), set-wise
// when asked (Invalid "the read indexes are not there" without them).
Result<ContextThoughts> read_context_thoughts(sql::Connection& conn, std::string_view context_id, bool set_wise);

// Whether an id is a live thought of the context: a row read, else one lookup,
// each id looked up once.
class LiveThoughtsOf {
 public:
  LiveThoughtsOf(sql::Connection& conn, std::string_view context_id, const ContextThoughts& read)
      : conn_(conn), context_id_(context_id), read_(read) {}
  Result<std::optional<LiveThought>> find(std::string_view id);
  // The same, when only whether it is one matters: nothing copied for a row read.
  Result<bool> contains(std::string_view id);

 private:
  sql::Connection& conn_;
  std::string_view context_id_;
  const ContextThoughts& read_;
  std::unordered_map<std::string, std::optional<LiveThought>> looked_up_;
};

// Each filter value's predicate (stream_filter.cc) on a thought read here.
bool thought_matches(QuestionFilter value, const ContextThought& t);
bool thought_matches(ActionFilter value, const ContextThought& t);
bool thought_matches(StrayFilter value, const ContextThought& t);
bool is_kept_insight(const ContextThought& t);
bool is_kept_fact(const ContextThought& t);
// Whether any chosen value of the filter matches (`levels` plays no part).
bool thought_matches(const StreamFilter& filter, const ContextThought& t);

}  // namespace mor
