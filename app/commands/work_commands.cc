// The work timer's commands. Each action takes its time from the system
// clock before the vault's lock and replies the status read after COMMIT.
#include "app/commands/command_table.h"
#include "app/state/app_state.h"
#include "core/base/clock.h"
#include "core/services/work/work_operations.h"
#include "core/services/work/work_totals.h"

namespace mor::app {

template <>
struct ArgDecoder<WorkMode> {
  static std::expected<WorkMode, std::string> decode(const Json& v) {
    auto mode = v.is_string() ? work_mode_from_word(v.get_ref<const std::string&>()) : std::nullopt;
    if (!mode) return std::unexpected("one of deep, shallow");
    return *mode;
  }
};

namespace {

// Runs one timer action at now, then answers the status as committed.
template <class Action>
Outcome act_and_report(const CommandContext& c, Action&& action) {
  MOR_ASSIGN(auto state, c.app_state());
  const int64_t now = now_ms();
  if (auto done = action(state->vault, now); !done) return reject(core_error_to_command_error(done.error()));
  return answer(load_work_status(state->vault), work_status_json);
}

}  // namespace

void register_work_commands(CommandTable& t) {
  t.add("work_status", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    return answer(load_work_status(state->vault), work_status_json);
  });
  t.add("work_start", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(WorkMode mode, c.required<WorkMode>("mode"));
    return act_and_report(c, [mode](const Vault& v, int64_t now) { return start_work(v, mode, now); });
  });
  t.add("work_pause", [](const CommandContext& c) -> Outcome { return act_and_report(c, pause_work_session); });
  t.add("work_resume", [](const CommandContext& c) -> Outcome { return act_and_report(c, resume_work); });
  t.add("work_stop", [](const CommandContext& c) -> Outcome { return act_and_report(c, stop_work); });
  t.add("work_totals", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::vector<int64_t> bounds, c.required<std::vector<int64_t>>("bounds"));
    return answer(work_totals(state->vault, bounds, now_ms()), day_totals_json);
  });
}

}  // namespace mor::app
