// Note numbers: the notes at the top of a notebook count 01, 02, ... in the
// notebook's order; a note inside another gets its parent's number, ".", and
// its own count among its siblings (01.02.01). A live note whose parent is
// not among the notebook's live notes (the parent was deleted) counts at the
// top level rather than being left out. Every note file lies directly in the
// notebook's folder; about.md shows the nesting by indentation.
#include "core/services/export/export_notebooks.h"

#include <unordered_map>

#include "core/base/text.h"
#include "core/services/export/export_escape.h"
#include "core/services/export/export_files.h"
#include "core/services/export/export_text.h"
#include "core/services/notebooks/note_provenance.h"

namespace mor::md {

namespace {

using Sources = std::unordered_map<std::string, std::vector<SourceView>>;  // note id -> its sources

std::string shown_title(const Note& note) {
  std::string_view t = trim_white_space(note.title);
  return t.empty() ? "Untitled" : std::string(t);
}

std::string context_part(const ExportRun& run, const LinkedThought& t) {
  auto it = run.context_files.find(t.context_id);
  if (it == run.context_files.end()) return link_text(t.context_title) + " (the context was deleted)";
  return "[" + link_text(t.context_title) + "](../../contexts/" + percent_encode(it->second) + ")";
}

std::string linked_thoughts(const ExportRun& run, const NotebookDetail& book) {
  if (book.thoughts.empty()) return "No linked thoughts.\n\n";
  std::string out;
  for (const LinkedThought& t : book.thoughts)
    out += "From " + context_part(run, t) + ", written " + time_text(t.created_at) +
           (t.deleted && !t.context_deleted ? " (the thought was deleted)" : "") + ":\n\n" + quoted_text(t.body) + "\n\n";
  return out;
}

// Writes every note file and gives the list lines, each note followed by the notes inside it.
Result<std::string> note_tree(const std::filesystem::path& folder, const NotebookDetail& book) {
  const auto& notes = book.notes;
  std::unordered_map<std::string_view, size_t> index;
  for (size_t i = 0; i < notes.size(); ++i) index.emplace(notes[i].id, i);
  std::vector<std::vector<size_t>> inside(notes.size());
  std::vector<size_t> top;
  for (size_t i = 0; i < notes.size(); ++i) {
    auto parent = notes[i].parent_id ? index.find(*notes[i].parent_id) : index.end();
    if (parent == index.end() || parent->second == i)
      top.push_back(i);
    else
      inside[parent->second].push_back(i);
  }
  struct Step {
    size_t note;
    std::string number;
    size_t depth;
  };
  std::vector<Step> stack;
  for (size_t k = top.size(); k-- > 0;) stack.push_back({top[k], two_digits(static_cast<int64_t>(k + 1)), 0});
  std::vector<bool> written(notes.size(), false);  // the schema forbids loops; this only keeps a bad row finite
  std::string lines;
  while (!stack.empty()) {
    Step step = std::move(stack.back());
    stack.pop_back();
    if (written[step.note]) continue;
    written[step.note] = true;
    const Note& note = notes[step.note];
    std::string file = step.number + "-" + slug(shown_title(note)) + ".md";
    MOR_TRY(write_file(folder / file, note.body));
    lines += std::string(2 * step.depth, ' ') + "- [" + link_text(shown_title(note)) + "](" + percent_encode(file) +
             ")\n";
    const auto& children = inside[step.note];
    for (size_t k = children.size(); k-- > 0;)
      stack.push_back({children[k], step.number + "." + two_digits(static_cast<int64_t>(k + 1)), step.depth + 1});
  }
  return lines;
}

std::string_view source_word(std::string_view type) {
  if (type == "entry") return "Thought";
  if (type == "ref") return "Reference";
  if (type == "exploration_note") return "Note";
  return "Context";
}

std::string source_line(const ExportRun& run, const SourceView& s) {
  std::string where;
  if (s.context_id && s.context_title) {
    auto it = run.context_files.find(*s.context_id);
    where = it == run.context_files.end()
                ? " in " + single_line(*s.context_title)
                : " in [" + link_text(*s.context_title) + "](../../contexts/" + percent_encode(it->second) + ")";
  }
  return "- " + std::string(source_word(s.source_type)) + where + ": " + single_line(s.label) +
         (s.available ? "" : " (no longer there)") + "\n";
}

std::string sources_section(const ExportRun& run, const NotebookDetail& book, const Sources& sources) {
  std::string out;
  for (const Note& note : book.notes) {
    auto it = sources.find(note.id);
    if (it == sources.end()) continue;
    out += "\n### " + heading_text(bracket_free(shown_title(note))) + "\n\n";
    for (const SourceView& s : it->second) out += source_line(run, s);
  }
  return out.empty() ? out : "\n## Sources\n" + out;
}

}  // namespace

Status write_notebooks(ExportRun& run) {
  Sources sources;
  for (const NotebookDetail& book : run.notebooks)
    for (const Note& note : book.notes) {
      MOR_ASSIGN(NoteProvenance p, note_provenance(run.vault, note.id));
      if (!p.sources.empty()) sources[note.id] = std::move(p.sources);
    }
  for (size_t i = 0; i < run.notebooks.size(); ++i) {
    const NotebookDetail& book = run.notebooks[i];
    std::filesystem::path folder = run.root / "notebooks" / run.notebook_folders[i];
    MOR_TRY(make_folders(folder));
    std::string about = "# " + heading_text(book.title) + "\n\n## Linked thoughts\n\n" + linked_thoughts(run, book) + "## Notes\n\n";
    MOR_ASSIGN(std::string lines, note_tree(folder, book));
    about += lines + sources_section(run, book, sources);
    MOR_TRY(write_file(folder / "about.md", about));
  }
  return {};
}

}  // namespace mor::md
