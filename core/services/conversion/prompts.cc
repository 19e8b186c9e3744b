/*
 * Turns one planned request into a system prompt, a user prompt and a manifest of the sources it
 * sends. build_prompts collects text parts according to the stage, joins them with blank lines and
 * picks the matching system prompt. Item text comes from render_context_unit, and the rev of a
 * listed item is read over the same connection right after its unit is rendered. Map and reduce
 * requests work on the tag map computed up front, the write request on the scope's own tags. The
 * first failed lookup or render ends the build with its error, so no partial prompt is returned.
 */
#include "core/services/conversion/prompts.h"

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/services/conversion/prompt_texts.h"
#include "core/services/conversion/render.h"
#include "core/services/proposals/member_tags.h"

namespace mor {
namespace {

namespace pt = prompt_text;

// One statement per table: nothing of a scope enters the SQL text.
std::string_view rev_query(std::string_view source_type) {
  if (source_type == "entry") return "SELECT rev FROM entries WHERE id = ?1";
  if (source_type == "exploration_note") return "SELECT rev FROM exploration_notes WHERE id = ?1";
  if (source_type == "ref") return "SELECT rev FROM refs WHERE id = ?1";
  // Takes "context" and also every word not matched above, like the last branch of render_unit and
  // render_source_item. A new source type needs its branch in all three, or its id is looked up
  // among the contexts.
  return "SELECT rev FROM contexts WHERE id = ?1";
}

Result<std::string> context_title(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT title FROM contexts WHERE id = ?1"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_NOTFOUND, fmt::format("no context {} for the conversion", context_id)));
  MOR_ASSIGN(auto title, stmt.text(0));
  return std::string(trim_white_space(title));
}

// The scope's items, each under its new tag where the map gives one.
std::vector<ScopeItem> retagged_items(const Scope& scope, const TagMap& tags) {
  // Changes a copy, so the scope keeps its own tags. The order must stay as it is, because item
  // lines address items by index.
  std::vector<ScopeItem> items = scope.items;
  for (ScopeItem& item : items) {
    auto it = tags.find(item.tag);
    if (it != tags.end()) item.tag = it->second;
  }
  return items;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  // An empty part still gets its separators: "a", "" and "b" become "a", four line feeds, "b".
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += "\n\n";
    text += parts[i];
  }
  return text;
}

// The view points into the map's string, so it holds only while the map is left unchanged.
std::string_view part_text(const std::map<std::string, std::string>& part_texts, const std::string& id) {
  auto it = part_texts.find(id);
  return it == part_texts.end() ? std::string_view{} : std::string_view(it->second);
}

}  // namespace

Result<int64_t> current_source_rev(sql::Connection& conn, const ScopeItem& item) {
  // None of these queries looks at deleted_at, so a row marked deleted still yields its rev. It is
  // the render done beforehand that refuses a deleted entry, note or ref.
  MOR_ASSIGN(auto stmt, conn.cached(rev_query(item.source_type)));
  stmt.bind(1, item.id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) {
    return fail(CoreError::db(SQLITE_NOTFOUND, fmt::format("no {} {} to read the rev of", item.source_type, item.id)));
  }
  return stmt.integer(0);
}

Status render_request_units(sql::Connection& conn, const Scope& scope, std::span<const ScopeItem> items,
                            std::span<const uint64_t> units, std::vector<std::string>& parts,
                            std::vector<ManifestItem>& manifest) {
  for (uint64_t position : units) {
    // With three units, position 3 is the first one refused. Parts and manifest items appended for
    // earlier positions stay in the vectors; build_prompts drops them with its error.
    if (position >= scope.units.size()) return fail(CoreError::invalid("a conversion names a part it does not have"));
    const Unit& unit = scope.units[position];
    MOR_ASSIGN(auto text, render_context_unit(conn, items, unit.lines, scope.item_cap));
    parts.push_back(std::move(text));
    for (const Line& line : unit.lines) {
      const auto* item_line = std::get_if<ItemLine>(&line);
      // Only the cont flag is tested and ids are not compared, so an item with two lines that are
      // not continued is listed twice.
      if (item_line == nullptr || item_line->cont) continue;
      // Rendering refused an item beyond the list already.
      const ScopeItem& item = items[item_line->item];
      MOR_ASSIGN(int64_t rev, current_source_rev(conn, item));
      manifest.push_back(ManifestItem{.source = item.source_type, .id = item.id, .rev = rev});
    }
  }
  return {};
}

Result<RequestPrompts> build_prompts(sql::Connection& conn, const Generation& conversion, const PlannedRequest& request,
                                     const std::map<std::string, std::string>& part_texts) {
  const Scope& scope = conversion.scope;
  RequestPrompts prompts;
  std::vector<std::string> parts;
  // Maps old tags to new ones for this request alone. In a reduce, parts citing [t40] and then
  // [t12, t40] give t40 → t1 and t12 → t2, in order of first citation.
  const TagMap tags = member_tags(scope, request.stage, request_members(request), part_texts);
  switch (request.stage) {
    case ChunkStage::Map: {
      MOR_ASSIGN(auto title, context_title(conn, conversion.context_id));
      parts.push_back(fmt::format("{}{}{}\n\n{}", pt::kMapHeadStart, title, pt::kMapHeadEnd, pt::kNotesHead));
      const std::vector<ScopeItem> items = retagged_items(scope, tags);
      MOR_TRY(render_request_units(conn, scope, items, request.units, parts, prompts.items));
      prompts.system = system_prompt(SystemPrompt::Condense);
      break;
    }
    case ChunkStage::Reduce: {
      parts.emplace_back(pt::kSummariesHead);
      for (size_t n = 0; n < request.chunks.size(); ++n) {
        // A request id without a text still gets its numbered heading, so the numbers of later
        // parts do not shift. The manifest stays empty in this stage, since only earlier replies
        // are sent.
        std::string text(part_text(part_texts, request.chunks[n]));
        if (scope.v >= 2) text = rewrite_citation_tags(text, tags).text;
        parts.push_back(fmt::format("{}{}\n{}", pt::kMergePartHead, n + 1, text));
      }
      prompts.system = system_prompt(SystemPrompt::Merge);
      break;
    }
    case ChunkStage::Write: {
      parts.emplace_back(pt::kNotesHead);
      MOR_ASSIGN(auto context_text, render_context_unit(conn, scope.items, scope.context_unit.lines, scope.item_cap));
      parts.push_back(std::move(context_text));
      // The context unit lies outside scope.units and has no position, so render_request_units
      // cannot list it and its items are added here, ahead of those of the units.
      for (const Line& line : scope.context_unit.lines) {
        const auto* item_line = std::get_if<ItemLine>(&line);
        if (item_line == nullptr) continue;
        const ScopeItem& item = scope.items[item_line->item];
        MOR_ASSIGN(int64_t rev, current_source_rev(conn, item));
        prompts.items.push_back(ManifestItem{.source = item.source_type, .id = item.id, .rev = rev});
      }
      if (!request.chunks.empty()) {
        parts.emplace_back(pt::kSummariesHead);
        for (size_t n = 0; n < request.chunks.size(); ++n) {
          // Inserted without rewriting: these texts cite the conversion's own tags, the same ones
          // the items of this prompt carry.
          parts.push_back(fmt::format("{}{}\n{}", pt::kCondensedPartHead, n + 1, part_text(part_texts, request.chunks[n])));
        }
      }
      // Has to come last, so that both the text and the manifest run from the context to the
      // units.
      MOR_TRY(render_request_units(conn, scope, scope.items, request.units, parts, prompts.items));
      prompts.system = system_prompt(scope.target ? SystemPrompt::Update : SystemPrompt::Write);
      break;
    }
  }
  prompts.user = joined(parts);
  return prompts;
}

}  // namespace mor
