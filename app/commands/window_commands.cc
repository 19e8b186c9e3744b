// The capture bar's and the main window's page commands. Each answers null but
// bar_state; without a desktop shell (the command host) the window ones do nothing.
#include <algorithm>

#include "app/commands/command_table.h"
#include "app/commands/shell_services.h"
#include "app/settings/device_settings_file.h"
#include "app/state/app_state.h"

namespace mor::app {

namespace {

template <class F>
Outcome with_shell(const CommandContext& c, F&& f) {
  if (auto shell = c.shell()) f(*shell);
  return OrderedJson(nullptr);
}

}  // namespace

void register_window_commands(CommandTable& t) {
  t.add("bar_show", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(std::string mode, c.required<std::string>("mode"));
    return with_shell(c, [&](ShellServices& s) { s.show_capture_bar(mode); });
  });
  // The showing a page that loaded after its mor://bar-shown missed: that payload, or null while the bar is hidden.
  t.add("bar_state", [](const CommandContext& c) -> Outcome {
    auto shell = c.shell();
    auto shown = shell ? shell->capture_bar_shown() : std::nullopt;
    return shown ? std::move(*shown) : OrderedJson(nullptr);
  });
  t.add("capture_window_resize", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(double height, c.required<double>("height"));
    return with_shell(c, [&](ShellServices& s) { s.resize_capture_window(height); });
  });
  t.add("capture_window_hide", [](const CommandContext& c) -> Outcome {
    return with_shell(c, [](ShellServices& s) { s.hide_capture_window(); });
  });
  t.add("app_show_main", [](const CommandContext& c) -> Outcome {
    return with_shell(c, [](ShellServices& s) { s.show_main_window(); });
  });
  t.add("app_quit", [](const CommandContext& c) -> Outcome {
    return with_shell(c, [](ShellServices& s) { s.begin_quit(); });
  });
  t.add("app_flush_done", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(int64_t id, c.required<int64_t>("id"));
    MOR_ASSIGN(int64_t failed, c.required<int64_t>("failed"));
    MOR_ASSIGN(std::optional<std::string> message, c.optional<std::string>("message"));
    std::shared_ptr<FlushChannel> channel;
    {
      std::lock_guard lock(state->flush_lock);
      // Only the answer to the request being waited for counts; a stale one is dropped.
      if (!state->flush_waiter || state->flush_waiter->id != static_cast<uint64_t>(id)) return OrderedJson(nullptr);
      channel = std::move(state->flush_waiter->channel);
      state->flush_waiter.reset();
    }
    {
      std::lock_guard lock(channel->mutex);
      channel->outcome = FlushOutcome{static_cast<uint32_t>(std::clamp<int64_t>(failed, 0, UINT32_MAX)), message};
    }
    channel->ready.notify_all();
    return OrderedJson(nullptr);
  });
  t.add("capture_window_set_sticky", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(bool sticky, c.required<bool>("sticky"));
    std::lock_guard lock(state->sticky_lock);
    state->sticky = sticky;
    return OrderedJson(nullptr);
  });
  t.add("active_context_set", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::optional<std::string> id, c.optional<std::string>("id"));
    auto saved = set_active_context(state->settings_lock, state->settings, state->settings_path, id);
    if (!saved) return reject(shell_error(saved.error()));
    return OrderedJson(nullptr);
  });
}

}  // namespace mor::app
