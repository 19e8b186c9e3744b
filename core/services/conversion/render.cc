/*
 * Renders the lines of a unit as prompt text, reading each source from the database at the time of
 * the call. render_context_unit joins what render_unit returns for each line, and render_unit
 * dispatches on the kind of line and then on the source type. The item renderers share one
 * pattern: fetch the row, fail with source_changed if it is not usable, then cut each long text to
 * the cap and indent its further lines. render_source_item enters the same renderers for a single
 * item without a line. The first error ends the whole unit.
 */
#include "core/services/conversion/render.h"

#include <optional>

#include "core/base/text.h"
#include "core/records/context.h"
#include "core/records/entry.h"

namespace mor {

namespace {

CoreError source_changed() { return CoreError::conflict("source_changed"); }

std::string indent_of(uint8_t depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// The labels are prompt wording and need not match the enumerator: Action reads "Task". The return
// after the switch catches a value outside the enumerators.
std::string_view kind_label(EntryKind kind) {
  switch (kind) {
    case EntryKind::Thought: return "Thought";
    case EntryKind::Observation: return "Observation";
    case EntryKind::Question: return "Question";
    case EntryKind::Decision: return "Decision";
    case EntryKind::Insight: return "Insight";
    case EntryKind::Action: return "Task";
    case EntryKind::Fact: return "Fact";
  }
  return "Thought";
}

// Gives the word shown in parentheses after the label, or nothing. A state other than Open decides
// alone, so a resolved question marked in progress reads "answered".
std::optional<std::string_view> thought_status_word(EntryKind kind, EntryState state, bool in_progress,
                                                    bool considered) {
  switch (state) {
    case EntryState::Resolved:
      if (kind == EntryKind::Question) return "answered";
      if (kind == EntryKind::Action) return "done";
      return "resolved";
    case EntryState::Dropped: return "dropped";
    case EntryState::Superseded: return "superseded";
    case EntryState::Open: break;
  }
  // Reached only for open entries. The considered flag counts only for thoughts and observations;
  // open decisions, insights and facts get no word.
  switch (kind) {
    case EntryKind::Question: return in_progress ? "in progress" : "open";
    case EntryKind::Action: return in_progress ? "in progress" : "not done";
    case EntryKind::Thought:
    case EntryKind::Observation:
      if (considered) return "addressed";
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::string_view first_line(std::string_view text) {
  size_t end = text.find('\n');
  std::string_view line = end == std::string_view::npos ? text : text.substr(0, end);
  // Drops the CR even when no line feed follows, unlike indent_following_lines, which keeps a CR
  // at the very end of the text.
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::string cut_to_cap(std::string_view text, uint64_t cap) {
  if (cap >= text.size()) return std::string(text);  // never more characters than bytes
  // Needed when bytes exceed the cap but characters may not: "éab" has 4 bytes and 3 characters,
  // so with cap 3 the head is the whole text and no marker is added. "abcd" with cap 3 becomes
  // "abc… [cut short]".
  std::string_view head = first_scalars(text, cap);
  if (head.size() == text.size()) return std::string(text);
  return std::string(head) + "… [cut short]";
}

std::string indent_following_lines(std::string_view text, std::string_view prefix) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  // With a prefix of two spaces, "a\r\nb\n" becomes "a\n  b": the CR goes, and the last line feed
  // leaves nothing to loop over. An empty line in the middle still gets the prefix.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = end == std::string_view::npos ? text : text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!first) {
      out += '\n';
      out += prefix;
    }
    // The first line goes in without the prefix, so callers place it after their own label or
    // indent.
    out += line;
    first = false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

Result<std::string> render_thought_item(sql::Connection& conn, const ScopeItem& item, uint8_t depth, bool answer,
                                        bool cont, uint64_t item_cap) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT kind, state, body, rationale, in_progress, considered, "
                                    "moved_to IS NOT NULL, deleted_at IS NOT NULL FROM entries WHERE id = ?1"));
  stmt.bind(1, item.id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(source_changed());
  MOR_ASSIGN(bool moved, stmt.flag(6));
  MOR_ASSIGN(bool deleted, stmt.flag(7));
  // Checked before the kind and state words are parsed, so a moved or deleted entry reports
  // source_changed even if one of those words is unknown.
  if (moved || deleted) return fail(source_changed());
  MOR_ASSIGN(std::string kind_text, stmt.text(0));
  MOR_ASSIGN(std::string state_text, stmt.text(1));
  auto kind = entry_kind_from_word(kind_text);
  auto state = entry_state_from_word(state_text);
  // The first argument is the column's position in the SELECT above, 0 for kind and 1 for state;
  // reordering the columns means changing it too.
  if (!kind) return fail(sql::conversion_error(0, "invalid input: unknown EntryKind: " + kind_text));
  if (!state) return fail(sql::conversion_error(1, "invalid input: unknown EntryState: " + state_text));
  MOR_ASSIGN(std::string body, stmt.text(2));
  MOR_ASSIGN(std::string rationale, stmt.text(3));
  MOR_ASSIGN(bool in_progress, stmt.flag(4));
  MOR_ASSIGN(bool considered, stmt.flag(5));

  std::string indent = indent_of(depth);
  std::string text = indent + "- [" + item.tag + "] ";
  if (cont) text += "(continued) ";
  // An answer shows neither kind nor status: at depth 1 with tag t2 the line starts with "  - [t2]
  // Answer: ".
  if (answer) {
    text += "Answer";
  } else {
    text += kind_label(*kind);
    if (auto status = thought_status_word(*kind, *state, in_progress, considered)) {
      text += " (";
      text += *status;
      text += ")";
    }
  }
  text += ": ";
  // A continued thought is only recalled by its first line, up to 200 characters whatever item_cap
  // is. The cut comes before the indenting, so added indentation does not use up the cap.
  std::string shown = cont ? cut_to_cap(first_line(body), 200) : cut_to_cap(body, item_cap);
  text += indent_following_lines(shown, indent + "  ");
  // Trimming only decides whether there is a rationale; the text itself is sent untrimmed, with a
  // cap of its own. Continued lines leave it out.
  if (!cont && !trim_white_space(rationale).empty()) {
    text += "\n" + indent + "  Why: ";
    text += indent_following_lines(cut_to_cap(rationale, item_cap), indent + "  ");
  }
  return text;
}

Result<std::string> render_note_item(sql::Connection& conn, const ScopeItem& item, uint8_t depth, uint64_t item_cap) {
  // A note of a deleted notebook has changed too, whether or not the notebook's title is sent.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT n.title, n.body FROM exploration_notes n "
                                    "JOIN explorations x ON x.id = n.exploration_id "
                                    "WHERE n.id = ?1 AND n.deleted_at IS NULL AND x.deleted_at IS NULL"));
  stmt.bind(1, item.id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(source_changed());
  MOR_ASSIGN(std::string title, stmt.text(0));
  MOR_ASSIGN(std::string body, stmt.text(1));
  std::string indent = indent_of(depth);
  std::string_view trimmed = trim_white_space(title);
  std::string text = indent + "- [" + item.tag + "] ";
  // The title is trimmed but not capped; one of only white space counts as none.
  text += trimmed.empty() ? std::string("Note") : "Note “" + std::string(trimmed) + "”";
  // The body starts on its own line, and its first line needs the indent written here because
  // indent_following_lines skips it.
  text += ":\n" + indent + "  ";
  text += indent_following_lines(cut_to_cap(body, item_cap), indent + "  ");
  return text;
}

Result<std::string> render_reference_item(sql::Connection& conn, const ScopeItem& item, uint64_t item_cap) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT kind, title, locator, note FROM refs WHERE id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, item.id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(source_changed());
  MOR_ASSIGN(std::string kind, stmt.text(0));
  MOR_ASSIGN(std::string title, stmt.text(1));
  MOR_ASSIGN(std::string locator, stmt.text(2));
  MOR_ASSIGN(std::string note, stmt.text(3));
  std::string_view t = trim_white_space(title);
  std::string_view l = trim_white_space(locator);
  std::string text = "- [" + item.tag + "] ";
  // A link's locator is sent whole, since a shortened one would lead elsewhere or nowhere; the
  // locator of another kind obeys the cap. References take no depth and start at the left margin.
  if (kind == "url") text += "Link: " + std::string(t) + " — " + std::string(l);
  else text += "Reference: " + std::string(t) + " " + cut_to_cap(l, item_cap);
  if (std::string_view n = trim_white_space(note); !n.empty()) {
    text += "\n  Note: ";
    text += indent_following_lines(cut_to_cap(n, item_cap), "  ");
  }
  return text;
}

Result<std::string> render_context_fields(sql::Connection& conn, const ScopeItem& item, uint64_t item_cap) {
  auto context = load_context(conn, item.id);
  // Every failure of load_context is reported as source_changed, whatever its own error was.
  if (!context) return fail(source_changed());
  std::string text = "[" + item.tag + "] Context “" + std::string(trim_white_space(context->title)) + "”";
  // A blank field leaves no label behind. The cap applies to each field separately, so the whole
  // context can be several times longer than item_cap.
  auto field = [&](std::string_view label, std::string_view value) {
    std::string_view trimmed = trim_white_space(value);
    if (trimmed.empty()) return;
    text += '\n';
    text += label;
    text += ": ";
    text += indent_following_lines(cut_to_cap(trimmed, item_cap), "  ");
  };
  field("Description", context->description);
  field("Current state", context->current_state);
  field("Next action", context->next_action);
  field("Scratchpad", context->scratchpad);
  if (context->finished) field("Finished", finished_word(*context->finished));
  field("Outcome", context->outcome);
  return text;
}

Result<std::string> render_source_item(sql::Connection& conn, const ScopeItem& item, uint64_t cap) {
  if (item.source_type == "entry") return render_thought_item(conn, item, 0, false, false, cap);
  if (item.source_type == "exploration_note") return render_note_item(conn, item, 0, cap);
  if (item.source_type == "ref") return render_reference_item(conn, item, cap);
  return render_context_fields(conn, item, cap);
}

Result<std::string> render_unit(sql::Connection& conn, std::span<const ScopeItem> items, const Line& line,
                                uint64_t item_cap) {
  if (const auto* h = std::get_if<HeadingLine>(&line)) return "### " + h->text;
  if (const auto* nb = std::get_if<NotebookLine>(&line)) {
    // Without the title flag a fixed heading is returned and no row is read, so a deleted notebook
    // is not noticed here; render_note_item notices it when one of its notes is rendered.
    if (!nb->title)
      return std::string(nb->target ? "### The notebook being updated (its title is not included)"
                                    : "### A notebook (its title is not included)");
    MOR_ASSIGN(auto stmt, conn.cached("SELECT title FROM explorations WHERE id = ?1 AND deleted_at IS NULL"));
    stmt.bind(1, nb->id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return fail(source_changed());
    MOR_ASSIGN(std::string title, stmt.text(0));
    std::string t(trim_white_space(title));
    return nb->target ? "### The notebook being updated: “" + t + "”" : "### Notebook “" + t + "”";
  }
  // Only item lines are left at this point. std::get throws on any other alternative, so a new
  // kind of line needs its own branch above.
  const auto& i = std::get<ItemLine>(line);
  // render_request_units and build_prompts index their items without a check after rendering and
  // depend on this one.
  if (i.item >= items.size()) return fail(CoreError::invalid("a conversion names an item it does not have"));
  const ScopeItem& item = items[i.item];
  if (item.source_type == "entry") return render_thought_item(conn, item, i.depth, i.answer, i.cont, item_cap);
  if (item.source_type == "exploration_note") return render_note_item(conn, item, i.depth, item_cap);
  if (item.source_type == "ref") return render_reference_item(conn, item, item_cap);
  return render_context_fields(conn, item, item_cap);
}

Result<std::string> render_context_unit(sql::Connection& conn, std::span<const ScopeItem> items,
                                        std::span<const Line> lines, uint64_t item_cap) {
  // No lines give an empty text, not an error.
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    MOR_ASSIGN(std::string line, render_unit(conn, items, lines[i], item_cap));
    if (i) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace mor
