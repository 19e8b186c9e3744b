/*
 * Maps a Reach to its word and back through one table, whose words stand in the order of the
 * enum's values.
 */
#include "core/records/reach.h"

#include "core/base/words.h"

namespace mor {

namespace {
constexpr std::string_view kReachWords[] = {"this_computer", "local_network", "remote"};
}  // namespace

std::string_view reach_word(Reach reach) { return enum_word(kReachWords, reach); }
std::optional<Reach> reach_from_word(std::string_view word) { return enum_from_word<Reach>(kReachWords, word); }

}  // namespace mor
