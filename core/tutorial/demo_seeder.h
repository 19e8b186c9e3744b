// The demo steps the tutorial's story is written with. Each step ticks the
// seed clock and makes one vault write through the same operation a page
// command uses; things written are remembered by a short label (D1, M4, C3…)
// so later steps can refer to them.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/records/entry.h"
#include "core/tutorial/seed_clock.h"

namespace mor {

struct DemoNote {
  std::string_view title;
  std::string_view body;
  std::optional<size_t> parent;  // an earlier row of the same table
};

struct DemoSource {
  std::string_view id;  // the proposal's own id of the note
  std::optional<std::string_view> parent;
  std::string_view title;
  std::string_view text;
  std::string_view first_source;  // labels of the two thoughts it cites
  std::string_view second_source;
};

// Whether every parent of the table names an earlier row.
bool demo_notes_are_ordered(std::span<const DemoNote> notes);

class DemoSeeder {
 public:
  explicit DemoSeeder(SeedClock& clock) : clock_(clock) {}

  SeedClock& clock() { return clock_; }
  // The id written under `label`; labels are the story's own, so a missing one is a fault in it.
  Result<std::string> id_of(std::string_view label) const;

  Status folder(std::string_view label, std::string_view name);
  Status context(std::string_view label, std::string_view title, std::string_view description,
                 std::optional<std::string_view> folder_label);
  // The thoughts that follow go into this context.
  void write_in(std::string_view context_label) { context_label_ = context_label; }

  Status thought(std::string_view label, EntryKind kind, std::string_view body,
                 std::optional<std::string_view> parent_label = std::nullopt);
  Status answer(std::string_view label, std::string_view question_label, std::string_view body);
  Status resolve(std::string_view label);
  Status drop(std::string_view label);
  Status in_progress(std::string_view label);
  Status considered(std::string_view label);
  // Marks the first occurrence of `phrase` in the thought's stored body.
  Status highlight(std::string_view label, std::string_view phrase, std::string_view colour);

  Status capture(std::string_view label, std::string_view text,
                 std::optional<std::string_view> parent_label = std::nullopt);
  Status star(std::string_view label);
  Status done(std::string_view label);

  Status notebook(std::string_view title, std::span<const DemoNote> notes, std::span<const std::string_view> thoughts,
                  bool in_knowledge);

  // The example assistant's proposal, made through the tool call an AI application makes.
  Status proposal(std::string_view client_label, std::string_view title, std::string_view request_id,
                  std::span<const DemoSource> notes);

  void remember(std::string_view label, std::string id) { ids_[std::string(label)] = std::move(id); }

 private:
  SeedClock& clock_;
  std::string context_label_;
  std::map<std::string, std::string, std::less<>> ids_;
  std::map<std::string, std::string, std::less<>> bodies_;  // thought label -> stored body
};

// Where `phrase` first occurs in `body`, as [start, end) in UTF-16 code units.
std::optional<std::pair<int64_t, int64_t>> utf16_span_of(std::string_view body, std::string_view phrase);

}  // namespace mor
