/*
 * Builds two findings on a draft: figures in a section that its sources do not hold, and marked
 * scope items that no section cites. The first joins the rendered sources into one text and leaves
 * the comparison to unsupported_figures_finding. The second compares tags in memory and reads
 * bodies just for the thoughts it quotes.
 */
#include "core/services/proposals/conversion_checks.h"

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/services/conversion/render.h"
#include "core/services/proposals/figures.h"

namespace mor {

namespace {

constexpr size_t kQuotedThoughts = 4;
constexpr size_t kPreviewChars = 60;

Result<std::string> thought_body(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT body FROM entries WHERE id = ?1"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::string();
  return stmt.text(0);
}

}  // namespace

std::optional<Finding> cited_figures_finding(sql::Connection& conn, const std::vector<const ScopeItem*>& sources,
                                             std::string_view section_text) {
  std::string sources_text;
  for (const ScopeItem* item : sources) {
    auto rendered = render_source_item(conn, *item, kFiguresSourceCap);
    if (!rendered) continue;
    sources_text += *rendered;
    // The newline keeps the end of one source apart from the start of the next; without it "20"
    // and "24" would join into 2024, a figure neither holds.
    sources_text += '\n';
  }
  return unsupported_figures_finding(section_text, sources_text);
}

Result<std::optional<Finding>> not_reflected(sql::Connection& conn, const Scope& scope,
                                             const std::set<std::string>& cited) {
  std::vector<const ScopeItem*> uncited;
  for (const ScopeItem& item : scope.items)
    if (item.coverage && !cited.contains(item.tag)) uncited.push_back(&item);
  if (uncited.empty()) return std::optional<Finding>{};

  std::string previews;
  // With six uncited items four bodies are read and quoted and the tail becomes " and 2 more";
  // with four or fewer there is no tail. A failed read ends the whole check with that error.
  for (size_t i = 0; i < uncited.size() && i < kQuotedThoughts; ++i) {
    MOR_ASSIGN(std::string body, thought_body(conn, uncited[i]->id));
    if (i > 0) previews += ", ";
    previews += "\u201c" + preview_line(body, kPreviewChars) + "\u201d";
  }
  std::string rest = uncited.size() > kQuotedThoughts ? fmt::format(" and {} more", uncited.size() - kQuotedThoughts) : "";
  return std::optional<Finding>(finding_owned(
      "not_reflected",
      fmt::format("{} decision(s), fact(s) or open question(s) are not cited anywhere: {}{}.", uncited.size(), previews,
                  rest)));
}

}  // namespace mor
