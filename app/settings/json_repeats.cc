/*
 * The parser's callback keeps a stack with one entry per open object. A key is checked against the
 * top entry, and an object that repeated one is swapped for the empty binary value as it closes.
 * Arrays and plain values need no entry.
 */
#include "app/settings/json_repeats.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace mor::app {

Result<Json> parse_json_marking_repeats(std::string_view text) {
  // Runs before the parse, so text it refuses never reaches the parser or grows the stack.
  MOR_TRY(refuse_deep_json(text));
  // One entry per open object: the keys seen so far and whether one came twice.
  struct Open {
    std::unordered_set<std::string> keys;
    bool repeated = false;
  };
  std::vector<Open> open;
  auto callback = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case Json::parse_event_t::key:
        // insert gives false in .second for a key already in the set, so {"a":1,"a":2} is flagged
        // at its second "a". In {"a":{"a":1}} the inner key goes to the inner object's entry and
        // nothing is flagged.
        if (!open.back().keys.insert(parsed.get_ref<const std::string&>()).second) open.back().repeated = true;
        break;
      case Json::parse_event_t::object_end:
        // At object_end the parser hands over the finished object by reference, so assigning here
        // replaces it inside its parent. At an earlier event the object would not be complete yet.
        if (open.back().repeated) parsed = Json::binary({});
        open.pop_back();
        break;
      default:
        break;
    }
    // False would make the parser discard the value.
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), callback);
  } catch (const Json::exception& e) {
    return fail(CoreError::json(e.what()));
  }
}

}  // namespace mor::app
