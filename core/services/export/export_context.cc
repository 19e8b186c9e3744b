/*
 * Writes the Markdown file of one context and returns its line for the export's index.
 * write_context_file reads all its data first, then joins sections from the helpers above it, most
 * of which return an empty string when they have nothing to show. The ExportRun is shared between
 * contexts: it holds the folder paths, notebook links and chosen file names, and receives this
 * context's file name once the file is written.
 */
#include "core/services/export/export_context.h"

#include "core/base/text.h"
#include "core/services/checkpoints/checkpoints_read.h"
#include "core/services/thoughts/entries_read.h"
#include "core/services/export/export_escape.h"
#include "core/services/export/export_files.h"
#include "core/services/export/export_text.h"
#include "core/services/export/export_thoughts.h"
#include "core/services/thoughts/links_read.h"
#include "core/services/checkpoints/resume_brief.h"
#include "core/services/vault_operations.h"

namespace mor::md {

namespace {

std::string finished_heading(Finished f) { return f == Finished::Completed ? "Completed" : "Abandoned"; }

// A folder id that is not in folder_paths is treated like no folder at all, and the line is left
// out.
std::string header(const ExportRun& run, const ResumeBrief& brief) {
  const Context& c = brief.context;
  std::string out = "# " + heading_text(c.title) + "\n\n";
  if (c.finished) out += "- **" + finished_heading(*c.finished) + "**\n";
  if (brief.parent) out += "- **Inside:** " + single_line(brief.parent->title) + "\n";
  auto folder = c.folder_id ? run.folder_paths.find(*c.folder_id) : run.folder_paths.end();
  if (folder != run.folder_paths.end()) out += "- **Folder:** " + single_line(folder->second) + "\n";
  if (c.archived_at) out += "- **Archived:** " + time_text(*c.archived_at) + "\n";
  out += "- **Created:** " + time_text(c.created_at) + "\n";
  out += "- **Last worked on:** " + time_text(c.last_active_at) + "\n";
  out += "- **Id:** `" + c.id + "`\n\n";
  return out;
}

std::string fields(const Context& c) {
  std::string out;
  // An empty field loses its heading as well, so the file has no bare headings.
  auto field = [&](std::string_view heading, const std::string& text) {
    if (!text.empty()) out.append(heading).append("\n\n").append(text).append("\n\n");
  };
  field("## Next", c.next_action);
  field("## Where things stand", c.current_state);
  field("## Description", c.description);
  field("## Outcome", c.outcome);
  field("## Scratchpad", c.scratchpad);
  return out;
}

// Expects the pairs of notebook and thought index to be grouped by notebook: a heading line is
// written whenever the notebook changes, so a notebook that came up again later would be listed
// twice.
std::string notebooks(const ExportRun& run, const std::string& context_id) {
  auto it = run.linked_thoughts.find(context_id);
  if (it == run.linked_thoughts.end()) return {};
  std::string lines;
  // The largest size_t stands for no notebook yet, so the first pair always writes its heading
  // line.
  size_t current = static_cast<size_t>(-1);
  for (auto [book, thought] : it->second) {
    if (book != current) {
      current = book;
      // Links climb one level because context files sit in contexts/, beside notebooks/ and
      // attachments/.
      lines += "- [" + link_text(run.notebooks[book].title) + "](../notebooks/" +
               percent_encode(run.notebook_folders[book]) + "/about.md)\n";
    }
    const LinkedThought& t = run.notebooks[book].thoughts[thought];
    lines += "  - linked to: " + preview_line(t.body, 80) + (t.deleted ? " (the thought was deleted)" : "") + "\n";
  }
  return "## Notebooks\n\n" + lines + "\n";
}

// Several references can point to the same stored file. Only the first use of a chosen name copies
// it; later ones just link to that name. Images are embedded, and unlike other files they show the
// time they were added.
Result<std::string> attachment_line(ExportRun& run, const Ref& ref, const std::string& label) {
  auto choice = run.attachment_names.choose(ref.locator, ref.title);
  if (choice.first_use) {
    std::filesystem::path folder = run.root / "attachments";
    MOR_TRY(make_folders(folder));
    copy_stored_file(run.vault.attachments_folder, ref.locator, folder / choice.name);
  }
  std::string target = "../attachments/" + percent_encode(choice.name);
  if (ref.mime && is_thumbnail_mime(*ref.mime))
    return "- ![" + link_text(label) + "](" + target + ") " + time_text(ref.created_at) + "\n";
  return "- [" + link_text(label) + "](" + target + ")\n";
}

Result<std::string> references(ExportRun& run, const std::vector<Ref>& refs) {
  if (refs.empty()) return std::string();
  std::string out = "## References\n\n";
  for (const Ref& ref : refs) {
    // The locator stands in for a missing title, so a link is not left without text when only the
    // locator is known.
    std::string label = ref.title.empty() ? ref.locator : ref.title;
    switch (ref.kind) {
      case RefKind::Url:
        out += "- [" + link_text(label) + "](" + encode_url_target(ref.locator) + ")\n";
        break;
      case RefKind::Attachment: {
        MOR_ASSIGN(std::string line, attachment_line(run, ref, label));
        out += line;
        break;
      }
      default:
        // With a title, both are shown as "title — locator"; without one the label is already the
        // locator, so it is not repeated.
        out += "- " + escape_block_starts(label + (ref.title.empty() ? "" : " — " + ref.locator), FirstLine::OpensBlock) + "\n";
        break;
    }
  }
  return out + "\n";
}

// Keeps the links in which this context itself is an end and drops the rest, so a list with none
// of them gives no section. The arrow tells the direction: → names the far end, ← the near one. A
// link from the context to itself would be shown once, with →.
std::string connections(const std::string& context_id, const std::vector<LinkView>& links) {
  std::string lines;
  for (const LinkView& v : links) {
    bool from_here = v.link.from_type == EntityType::Context && v.link.from_id == context_id;
    bool to_here = v.link.to_type == EntityType::Context && v.link.to_id == context_id;
    if (!from_here && !to_here) continue;
    std::string word(relation_word(v.link.relation));
    // Relation words are made readable by turning underscores into spaces.
    for (char& c : word)
      if (c == '_') c = ' ';
    lines += "- " + word + (from_here ? " → " + single_line(v.to.label) : " ← " + single_line(v.from.label)) + "\n";
  }
  return lines.empty() ? lines : "## Connections\n\n" + lines + "\n";
}

Result<std::string> checkpoints(const ExportRun& run, const std::vector<CheckpointSummary>& list) {
  if (list.empty()) return std::string();
  std::string out = "## Checkpoints\n\n";
  for (const CheckpointSummary& summary : list) {
    // The summaries are used only for their ids; the note and the snapshot come from the full
    // checkpoint. One that cannot be read fails the whole context.
    MOR_ASSIGN(Checkpoint c, get_checkpoint(run.vault, summary.id));
    out += "### " + std::string(checkpoint_kind_word(c.kind)) + " · " + time_text(c.created_at) + "\n\n";
    if (!c.note.empty()) out += quoted_text(c.note) + "\n\n";
    if (!c.snapshot.context.next_action.empty()) out += "- " + lay_out(c.snapshot.context.next_action, "Next then: ", "", "  ") + "\n";
    if (!c.snapshot.open_questions.empty()) {
      out += "- Open questions then: ";
      // Questions share one line, so each is flattened and " | " goes before all but the first.
      for (size_t i = 0; i < c.snapshot.open_questions.size(); ++i)
        out += (i ? " | " : "") + one_line(c.snapshot.open_questions[i].body);
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

// The path starts at contexts/ because the index sits at the export's root. A context both
// completed and archived ends in " (completed, archived)"; one that is neither gets no brackets.
std::string readme_line(const Context& c, const std::string& file_name) {
  std::string words;
  if (c.finished) words = c.finished == Finished::Completed ? "completed" : "abandoned";
  if (c.archived_at) words += words.empty() ? "archived" : ", archived";
  std::string status = words.empty() ? "" : " (" + words + ")";
  return "- [" + link_text(c.title) + "](contexts/" + percent_encode(file_name) + ")" + status + "\n";
}

}  // namespace

Result<std::string> write_context_file(ExportRun& run, const std::string& context_id) {
  MOR_ASSIGN(ResumeBrief brief, build_resume_brief(run.vault, context_id));
  MOR_ASSIGN(auto entries, list_context_entries(run.vault, context_id));
  MOR_ASSIGN(auto checkpoint_list, list_checkpoints(run.vault, context_id));
  MOR_ASSIGN(auto links, list_context_links(run.vault, context_id));
  const Context& c = brief.context;
  // The id is passed with the title, so the name can be told apart from that of another context
  // with the same title.
  std::string name = run.context_names.choose(c.title, c.id);

  std::string text = header(run, brief) + fields(c) + thought_sections(entries, links) + notebooks(run, c.id);
  MOR_ASSIGN(std::string refs, references(run, brief.references));
  text += refs + connections(c.id, links);
  MOR_ASSIGN(std::string checks, checkpoints(run, checkpoint_list));
  text += checks;

  MOR_TRY(write_file(run.root / "contexts" / name, text));
  // Recorded only after the write has succeeded, so a context whose file failed is not entered in
  // context_files.
  run.context_files[c.id] = name;
  return readme_line(c, name);
}

}  // namespace mor::md
