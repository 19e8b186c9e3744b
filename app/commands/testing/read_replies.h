// The replies of the vault's reads, recorded through the real command table,
// so that a change in how a read finds its rows can be shown to leave every
// reply the same byte for byte: a context's head, pages of its stream at every
// position and under every filter, threads of some of its thoughts, its resume
// brief, the context lists, the Archive, days of work totals and searches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/commands/managed_states.h"
#include "core/sql/connection.h"

namespace mor::app {

struct ReadCall {
  std::string command;
  std::string args;  // a JSON object
};

// How many roots the pages ask for: each position with each of `page_limits`
// (0 leaves the limit out), each filter with `filter_limit`.
struct PageSizes {
  std::vector<int64_t> page_limits;
  int64_t filter_limit = 25;
};

// The reads of one context, their cursors and ids taken from the vault as it is.
std::vector<ReadCall> context_read_calls(sql::Connection& conn, const std::string& context, const PageSizes& sizes);
// The reads of the whole vault: lists, the Archive, work totals, searches.
std::vector<ReadCall> vault_read_calls(const std::vector<std::string>& search_words);

// "== <command> <args>" and the reply's text on the next line, for each call;
// a refused call gives its error value.
std::string record_replies(const std::shared_ptr<ManagedStates>& states, const std::vector<ReadCall>& calls);

}  // namespace mor::app
