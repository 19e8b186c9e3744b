#include "app/commands/command_error.h"

namespace mor::app {

CommandError core_error_to_command_error(const CoreError& error) {
  return {std::string(error.code()), error.display()};
}

OrderedJson command_error_to_value(const CommandError& error) {
  OrderedJson j = OrderedJson::object();
  j["code"] = error.code;
  j["message"] = error.message;
  return j;
}

}  // namespace mor::app
