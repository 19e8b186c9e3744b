// Switching into and out of the tutorial: each switch stores the arguments of
// the next start and quits; the quit sequence starts the program again.
#include "app/commands/command_table.h"
#include "app/commands/shell_services.h"
#include "app/state/app_state.h"
#include "core/tutorial/environment.h"

namespace mor::app {

namespace {

// The arguments must be stored before the quit begins, as the quit sequence uses them for the next
// start. The lock is let go before `begin_quit`, so quitting can take it without waiting on this
// call. Without a shell the arguments are stored and nothing quits, yet the answer is the same
// null.
Outcome request_relaunch(const CommandContext& c, AppState& state, std::vector<std::string> args) {
  {
    std::lock_guard lock(state.relaunch_lock);
    state.relaunch_args = std::move(args);
  }
  if (auto shell = c.shell()) shell->begin_quit();
  return OrderedJson(nullptr);
}

}  // namespace

void register_tutorial_commands(CommandTable& t) {
  t.add("app_environment", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    bool fresh = false;
    // Inside the tutorial `fresh` is false without a look at the vault. A failed look also gives
    // false, so the command still answers.
    if (!state->tutorial) {
      auto env = vault_environment(state->vault);
      fresh = env && *env == VaultEnvironment::Fresh;
    }
    OrderedJson j = OrderedJson::object();
    j["tutorial"] = state->tutorial;
    j["tutorial_supported"] = true;
    j["fresh"] = fresh;
    return j;
  });
  t.add("tutorial_enter", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::optional<bool> restart, c.optional<bool>("restart"));
    if (state->tutorial) return reject(shell_error("The tutorial is already open."));
    // `restart` left out or false opens the tutorial as it was; true starts it over.
    return request_relaunch(c, *state, {restart.value_or(false) ? "--tutorial-reset" : "--tutorial"});
  });
  t.add("tutorial_exit", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    if (!state->tutorial) return reject(shell_error("This is not the tutorial."));
    // An empty list makes the next start an ordinary one.
    return request_relaunch(c, *state, {});
  });
  t.add("tutorial_reset", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    if (!state->tutorial) return reject(shell_error("Only the tutorial can be reset, from inside the tutorial."));
    return request_relaunch(c, *state, {"--tutorial-reset"});
  });
}

}  // namespace mor::app
