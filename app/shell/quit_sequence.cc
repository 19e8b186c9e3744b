/*
 * Takes the program from a quit request to the end of the GTK loop. begin_quit hides the windows
 * and starts run on a thread of its own, which asks the main window to save and lets the user stay
 * if that fails. After that it stops the background work, closes the vault, starts a new process
 * if one was asked for, and ends the loop. The waiting happens off the main thread, which must
 * keep turning to serve the page and the dialog; GTK work goes there through run_on_main.
 */
#include "app/shell/quit_sequence.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "ai/gateway/gateway_runs.h"
#include "app/setup/work_timer_lifecycle.h"
#include "app/shell/main_thread.h"
#include "app/state/app_state.h"
#include "knowledge/run_knowledge_index.h"

extern char** environ;

namespace mor::app {

namespace {

constexpr const char* kSaveTitle = "Moraine could not save everything";

// Shows the warning on the main loop and waits for the answer on this thread: true for "Quit anyway".
bool ask_quit_anyway(const std::string& text) {
  std::promise<bool> answer;
  auto future = answer.get_future();
  // `answer` can be captured by reference because this function stays blocked in get() until the
  // dialog has set it.
  run_on_main([&answer, text] {
    std::string message = "Your latest changes could not be saved:\n\n" + text + "\n\nQuit anyway and lose them?";
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                               message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), kSaveTitle);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Quit anyway", GTK_RESPONSE_ACCEPT, "Stay", GTK_RESPONSE_REJECT,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing the dialog by other means gives a different response, which counts as staying.
    answer.set_value(response == GTK_RESPONSE_ACCEPT);
  });
  return future.get();
}

void line(const std::string& text) {
  std::fprintf(stderr, "[moraine] %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

void QuitSequence::begin_quit() {
  auto states = states_.lock();
  auto state = states ? states->app_state() : nullptr;
  if (!state) {
    run_on_main([] { gtk_main_quit(); });
    return;
  }
  // exchange returns the old value, so a second request during a running quit stops here. The flag
  // is cleared again when the user chooses to stay.
  if (state->quitting.exchange(true)) return;
  run_on_main([this] {
    for (const char* label : {"main", "capture"})
      if (GtkWindow* w = shell_.window(label)) gtk_widget_hide(GTK_WIDGET(w));
  });
  std::thread([this] { run(); }).detach();
}

// Returns true when quitting may go on: the page saved everything, there is no main window to ask,
// or the user accepts the loss. False means the quit is called off.
bool QuitSequence::flush_handshake() {
  auto states = states_.lock();
  auto state = states ? states->app_state() : nullptr;
  if (!state || !shell_.window("main")) return true;
  uint64_t id = state->flush_seq.fetch_add(1) + 1;
  auto channel = std::make_shared<FlushChannel>();
  {
    // The waiter is stored before the event goes out, so that even an immediate answer finds it.
    std::lock_guard lock(state->flush_lock);
    state->flush_waiter = FlushWaiter{id, channel};
  }
  shell_.emit("mor://flush", fmt::format("{{\"id\":{}}}", id), "main");

  std::optional<FlushOutcome> outcome;
  {
    std::unique_lock lock(channel->mutex);
    // The predicate catches an answer that came before the wait began, and ignores spurious
    // wake-ups.
    channel->ready.wait_for(lock, std::chrono::seconds(kFlushWaitSeconds), [&] { return channel->outcome.has_value(); });
    outcome = channel->outcome;
  }
  std::string text;
  if (!outcome) {
    line(fmt::format("the window did not answer within {}s; quitting without waiting", kFlushWaitSeconds));
    // An unanswered window may hold unsaved edits: the user decides, as for a failed save.
    text = "The window did not answer within 5 seconds, so its latest edits may not have been saved.";
  } else if (outcome->failed == 0) {
    return true;
  } else {
    text = outcome->message ? *outcome->message : fmt::format("{} change(s) could not be saved", outcome->failed);
  }
  if (ask_quit_anyway(text)) return true;

  state->quitting.store(false);
  {
    // Staying also drops a pending restart; otherwise a later plain quit would start the program
    // again.
    std::lock_guard lock(state->relaunch_lock);
    state->relaunch_args.reset();
  }
  shell_.show_main_window();
  return false;
}

void QuitSequence::relaunch(const std::vector<std::string>& args) {
  shortcuts_.unregister_all();
  if (instance_) {
    // The lock must be free before the new process looks for a running one.
    std::promise<void> released;
    run_on_main([this, &released] {
      instance_->release();
      released.set_value();
    });
    released.get_future().wait();
  }
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return line("could not start again: " + ec.message());
  std::vector<std::string> env_text;
  // The inherited variable is left out and replaced by the value noted at start, if there was one.
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("MOR_WEBVIEW_DATA_DIR=")) env_text.emplace_back(*e);
  if (start_webview_folder_) env_text.push_back("MOR_WEBVIEW_DATA_DIR=" + *start_webview_folder_);
  std::vector<char*> argv{const_cast<char*>(exe.c_str())}, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Pointers are taken once env_text is complete, since a later push_back could move the strings
  // and leave them dangling.
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  // posix_spawn returns its error number directly, so rc goes to strerror rather than errno.
  if (int rc = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()); rc != 0)
    line("could not start again: " + std::string(std::strerror(rc)));
}

void QuitSequence::run() {
  if (!flush_handshake()) return;
  auto states = states_.lock();
  auto state = states ? states->app_state() : nullptr;
  // No index pass may outlive the vault or meet the process's statics being destroyed.
  if (auto knowledge = states ? states->knowledge() : nullptr) stop_knowledge_index(*knowledge);
  if (state) {
    pause_work_timer_for_quit(state->vault);
    if (auto gateway = states->gateway()) ai::close_gateway(*gateway);
    close_vault(*state->vault.shared);
    std::optional<std::vector<std::string>> args;
    {
      std::lock_guard lock(state->relaunch_lock);
      args.swap(state->relaunch_args);
    }
    // Comes after close_vault, so this process has closed the vault before the new one starts.
    if (args) relaunch(*args);
  }
  run_on_main([] { gtk_main_quit(); });
}

}  // namespace mor::app
