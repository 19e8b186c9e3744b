/*
 * Puts an error into the object a rejected command answers, code first.
 */
#include "app/commands/command_error.h"

namespace mor::app {

OrderedJson command_error_to_value(const CommandError& error) {
  OrderedJson j = OrderedJson::object();
  j["code"] = error.code;
  j["message"] = error.message;
  return j;
}

}  // namespace mor::app
