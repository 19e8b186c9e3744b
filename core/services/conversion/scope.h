// The scope: the frozen description of what a conversion or proposal is made
// of, stored once as JSON text in exploration_generations.scope.
//
// Form (written by scope_to_json, compact, keys in the order of the fields
// below, every field present):
//   Scope  {v, context_id, budget_chars, output_tokens, item_cap, hierarchical,
//           items:[Item], context_unit:Unit, units:[Unit], maps:[[u64]],
//           contexts:[ScopeContext], excluded_notebooks:[text],
//           notebooks:[ConversionNotebook], left_out:[LeftOut], thoughts,
//           answers, notes, references, target:text|null, sources:[text]}
//   Item   {tag, source_type, id, rev, contexts:[text], kind, coverage, target}
//   Unit   {lines:[Line], day:text|null, target}
//   Line   {"k":"h", text} | {"k":"nb", id, title, target}
//          | {"k":"i", item, depth, answer, cont}
//   ScopeContext {id, standing}   ConversionNotebook {id, title, notes,
//   notes_included, title_included, excluded_by_you, contexts}
//   LeftOut {what, reason, count}
// Reading (scope_reader.cc) takes keys in any order, skips unknown keys,
// refuses a key given twice or a missing required key, gives the later
// fields their defaults, and also takes the records but Line as arrays of
// their values in field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/error.h"

namespace mor {

// How a context takes part in a conversion, in stored order.
enum class Standing { Converted, Saved, NeedsAnswer, AllowedOnce, Declined, Unavailable };

std::string_view standing_word(Standing standing);
std::optional<Standing> standing_from_word(std::string_view word);
// Only these send material of their own.
inline bool standing_sends(Standing s) {
  return s == Standing::Converted || s == Standing::Saved || s == Standing::AllowedOnce;
}

struct ScopeItem {
  std::string tag;          // t12, n3, r1, c1
  std::string source_type;  // entry, exploration_note, ref, context
  std::string id;
  int64_t rev = 0;
  std::vector<std::string> contexts;
  std::string kind;       // the thought's kind, the reference's kind; else empty
  bool coverage = false;  // an open question, decision or fact not placed as an answer
  bool target = false;    // a note of the notebook being updated

  bool operator==(const ScopeItem&) const = default;
};

struct HeadingLine {
  std::string text;
  bool operator==(const HeadingLine&) const = default;
};
struct NotebookLine {
  std::string id;
  bool title = false;  // the notebook's title may be sent
  bool target = false;
  bool operator==(const NotebookLine&) const = default;
};
struct ItemLine {
  uint64_t item = 0;  // position in Scope::items
  uint8_t depth = 0;
  bool answer = false;
  bool cont = false;  // the repeated head of a split unit
  bool operator==(const ItemLine&) const = default;
};
using Line = std::variant<HeadingLine, NotebookLine, ItemLine>;

struct Unit {
  std::vector<Line> lines;
  std::optional<std::string> day;  // YYYY-MM-DD of a thought unit
  bool target = false;
  bool operator==(const Unit&) const = default;
};

struct ScopeContext {
  std::string id;
  Standing standing = Standing::Converted;
  bool operator==(const ScopeContext&) const = default;
};

struct ConversionNotebook {
  std::string id;
  std::string title;
  int64_t notes = 0;
  int64_t notes_included = 0;
  bool title_included = false;
  bool excluded_by_you = false;
  std::vector<std::string> contexts;
  bool operator==(const ConversionNotebook&) const = default;
};

struct LeftOut {
  std::string what;
  std::string reason;
  int64_t count = 0;
  bool operator==(const LeftOut&) const = default;
};

inline constexpr int64_t kScopeVersion = 2;

struct Scope {
  int64_t v = kScopeVersion;
  std::string context_id;
  uint64_t budget_chars = 0;
  uint32_t output_tokens = 0;
  uint64_t item_cap = 0;
  bool hierarchical = false;
  std::vector<ScopeItem> items;
  Unit context_unit;
  std::vector<Unit> units;
  std::vector<std::vector<uint64_t>> maps;
  std::vector<ScopeContext> contexts;
  std::vector<std::string> excluded_notebooks;
  std::vector<ConversionNotebook> notebooks;
  std::vector<LeftOut> left_out;
  int64_t thoughts = 0;
  int64_t answers = 0;
  int64_t notes = 0;
  int64_t references = 0;
  std::optional<std::string> target;
  std::vector<std::string> sources;
  bool operator==(const Scope&) const = default;
};

// The stored text; Json only if the writer failed, which a well-formed record never makes it.
Result<std::string> scope_to_json(const Scope& scope);
// The text alone, for callers that build the record themselves.
void append_scope_json(std::string& out, const Scope& scope);
void append_left_out_json(std::string& out, const LeftOut& left_out);
void append_notebook_json(std::string& out, const ConversionNotebook& notebook);

// What a stored form may differ in. Proposals written before scope_to_json
// kept the standings under "standing" and the context unit's target as null.
enum class ScopeForm { Current, EarlyProposal };

// Json naming the path of the offending value when the text is not a Scope.
Result<Scope> read_scope(std::string_view text, ScopeForm form = ScopeForm::Current);

}  // namespace mor
