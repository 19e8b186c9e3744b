// Fusing ranked lists by reciprocal rank: each appearance at rank r adds
// weight / (r + 60) to its entry, 1.0 for a note and 0.5 for a notebook title.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/services/knowledge_search/knowledge_candidate.h"

namespace mor {

inline constexpr double kRankOffset = 60.0;
inline constexpr double kNoteWeight = 1.0;
inline constexpr double kTitleWeight = 0.5;
// Each ranked list gives at most this many appearances.
inline constexpr size_t kRankedListLength = 50;

struct Appearance {
  std::string notebook_id;
  std::optional<std::string> note_id;  // none for a notebook title
  int64_t rank = 1;                    // from 1
  std::optional<std::string> excerpt;
  std::optional<int64_t> chunk;
  bool by_meaning = false;  // else found by words
};

// The order of ranked candidates: score greater first (IEEE total order), on
// an equal score a notebook-title entry before notes, notes by note id, then
// notebook id (byte order).
bool ranks_before(const KnowledgeCandidate& a, const KnowledgeCandidate& b);

class FusionTable {
 public:
  void fuse_rank(Appearance appearance);
  // Title entries whose notebook has a note entry dropped, then the first
  // `limit` in ranks_before order.
  std::vector<KnowledgeCandidate> ranked(size_t limit) &&;

 private:
  enum class Kind { Title = 0, Note = 1 };
  // (kind, note id or notebook id)
  std::map<std::pair<Kind, std::string>, KnowledgeCandidate> entries_;
};

}  // namespace mor
