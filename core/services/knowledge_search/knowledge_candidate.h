// What Knowledge search ranks before the hits are completed: a note, or a
// notebook whose title matched, with its fused score.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mor {

struct KnowledgeCandidate {
  std::optional<int64_t> chunk;  // the best matching chunk's ordinal, when found by meaning
  std::string notebook_id;
  std::optional<std::string> note_id;  // none for a notebook-title hit
  std::optional<std::string> excerpt;  // the full-text snippet, when found by words
  double score = 0;
  bool keyword = false;
  bool semantic = false;
};

// Whether the caller may see a note (notebook id, note id), or with no note id
// the notebook's title. It must answer alike for the same arguments within one search.
using NoteVisible = std::function<bool(std::string_view notebook_id, std::optional<std::string_view> note_id)>;

}  // namespace mor
