// Threads as read_context lists them: each thought beneath the question it
// answers (the earliest answers link counts), else beneath its parent, when
// that thought is among those given; every other thought starts a thread.
// The listing is depth first, children in the order of the thoughts given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/entry.h"

namespace mor {

inline constexpr int kMaxListedDepth = 255;

struct ThreadItem {
  const Entry* thought = nullptr;  // points into the thoughts given to build_threads
  int depth = 0;                   // 0 for a thread's first thought, at most 255
  std::optional<std::string_view> answers;  // the listed question it answers
};

// (answering thought id, question id), in the order the links were made.
using AnswerPair = std::pair<std::string, std::string>;

// Thoughts whose anchors form a loop are reached from no thread's first
// thought and are left out; the walk always ends. The items point into
// `thoughts` and `answers`, which must outlive them.
std::vector<ThreadItem> build_threads(const std::vector<Entry>& thoughts, const std::vector<AnswerPair>& answers);

// The thought each item sits beneath in the listing (the question it answers,
// else its parent when listed), as an index into `listing`; none at the top.
std::vector<std::optional<size_t>> listed_anchors(const std::vector<ThreadItem>& listing);

}  // namespace mor
