// The thoughts of whole threads below given roots, for a stream page and for
// threads by id. Most roots have nothing beneath them, so each root is read
// with whether a live child or an answer lies below it, and the recursive
// walk runs only from the roots that have one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/entry.h"
#include "core/sql/connection.h"

namespace mor {

struct ThreadSeed {
  std::string id;
  std::string context_id;
};

// One list a seed: the live thoughts of the seed's context that are the seed
// or lie beneath it at any depth (children and the answers to any of them),
// each once, by created_at then id, with their highlights and notebooks. A
// thought in two threads comes in both, each copy with its marks.
Result<std::vector<std::vector<Entry>>> read_thread_rows(sql::Connection& conn, const std::vector<ThreadSeed>& seeds);

// The same lists without the marks.
Result<std::vector<std::vector<Entry>>> read_thread_thoughts(sql::Connection& conn,
                                                             const std::vector<ThreadSeed>& seeds);

// Fills the highlights and notebooks of every thought of the threads, a
// thought in two threads in both, and gives the ids, each once, written as one
// JSON array of texts for the caller's other reads of the same thoughts.
Result<std::string> attach_thread_marks(sql::Connection& conn, std::vector<std::vector<Entry>>& threads);

// Fills each thought's notebooks: live notebooks by a live link, oldest
// notebook first; a thought there twice gets them in both places.
Status attach_thought_notebooks(sql::Connection& conn, const std::vector<Entry*>& entries);

// Fills the highlights and notebooks of thoughts that are each there once,
// given their ids written once as a JSON array of texts (json_text_array) that
// the caller's other reads of the same thoughts share.
Status attach_listed_marks(sql::Connection& conn, std::string_view id_list, std::vector<Entry>& thoughts);

}  // namespace mor
