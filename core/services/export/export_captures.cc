/*
 * Writes the captures as one Markdown page and copies the recordings it links to. Pages of
 * captures are read in turn and appended to a single text, which is written once the last page is
 * in, so a read error leaves captures.md unwritten.
 */
#include "core/services/export/export_captures.h"

#include <unordered_map>

#include "core/base/text.h"
#include "core/services/captures/captures_read.h"
#include "core/services/export/export_escape.h"
#include "core/services/export/export_files.h"
#include "core/services/export/export_text.h"

namespace mor::md {

namespace {

constexpr std::string_view kIntro =
    "# Captures\n\nEverything captured, newest first. Originals are exactly as written; a reworded task shows both "
    "wordings.\n\n";

// The filing context wins over the triage state. Done hides in progress, so at most one of the two
// is shown.
std::string place(const CaptureListItem& item) {
  const Capture& c = item.capture;
  std::string out;
  if (item.filed_context_title)
    out = "filed in \u201C" + single_line(*item.filed_context_title) + "\u201D";
  else
    out = c.triage_state == TriageState::Dismissed ? "archived" : std::string(triage_state_word(c.triage_state));
  if (c.done_at)
    out += " · done";
  else if (c.in_progress)
    out += " · in progress";
  if (item.parent_text) {
    // Takes the parent's first line: "Milk\nEggs" gives "Milk", and text without a line break is
    // used whole. An empty first line falls back to "Voice capture".
    std::string_view first = std::string_view(*item.parent_text).substr(0, item.parent_text->find('\n'));
    out += " · subtask of \u201C" + (first.empty() ? std::string("Voice capture") : preview_line(first, 60)) + "\u201D";
  }
  return out;
}

// An unedited capture without text yields nothing; an edited one shows both wordings and marks the
// one in use.
std::string wording(const Capture& c) {
  if (!c.edited_text) return c.raw_text.empty() ? std::string() : quoted_text(c.raw_text) + "\n\n";
  return "**Original wording**" + std::string(c.use_original ? " (shown now)" : "") + "\n\n" + quoted_text(c.raw_text) +
         "\n\n**Edited wording**" + (c.use_original ? "" : " (shown now)") + "\n\n" + quoted_text(*c.edited_text) +
         "\n\n";
}

// The caller must have checked that audio_sha256 is set.
std::string audio_name(const Capture& c) {
  bool ogg = c.audio_mime && c.audio_mime->find("ogg") != std::string::npos;
  return c.audio_sha256->substr(0, 12) + (ogg ? ".ogg" : ".webm");
}

class Recordings {
 public:
  explicit Recordings(ExportRun& run) : run_(run) {}

  // The link to the copied recording, or nothing when it cannot be read.
  Result<std::string> link(const Capture& c) {
    std::filesystem::path folder = run_.root / "audio";
    MOR_TRY(make_folders(folder));
    std::string name = audio_name(c);
    // Each recording and file name is tried once. A failed copy is remembered too, so later
    // captures sharing it get no link either.
    auto [it, fresh] = copied_.try_emplace(*c.audio_sha256 + "/" + name, false);
    if (fresh) it->second = copy_stored_file(run_.vault.attachments_folder, *c.audio_sha256, folder / name);
    return it->second ? "[audio](audio/" + percent_encode(name) + ")\n\n" : std::string();
  }

 private:
  ExportRun& run_;
  std::unordered_map<std::string, bool> copied_;  // recording -> whether it could be read
};

}  // namespace

Result<int64_t> write_captures(ExportRun& run, int64_t page_size) {
  std::string text(kIntro);
  Recordings recordings(run);
  int64_t count = 0;
  std::optional<CaptureCursor> after;
  // The first pass has no cursor and reads the first page; a page without a next cursor ends the
  // loop.
  do {
    MOR_ASSIGN(CapturePage page, list_captures_page(run.vault, after, page_size));
    for (const CaptureListItem& item : page.items) {
      const Capture& c = item.capture;
      text += "## " + time_text(c.created_at) + " · " + place(item) +
              (c.input_mode == InputMode::Voice ? " · voice note" : "") + "\n\n";
      text += wording(c);
      if (c.audio_sha256) {
        MOR_ASSIGN(std::string link, recordings.link(c));
        text += link;
      }
      ++count;
    }
    after = page.next;
  } while (after);
  MOR_TRY(write_file(run.root / "captures.md", text));
  return count;
}

}  // namespace mor::md
