// moraine: read the switches, build the configuration on a thread with an
// 8 MiB stack, keep one instance per data folder, create both windows hidden
// and run the GTK main loop while setup runs on a thread of its own; once setup
// is done (a fatal stop shows its dialog and ends with 1, no page served),
// serve the pages and show the main window unless started with --hidden.
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <thread>

#include "app/commands/conversion_event.h"
#include "app/commands/dispatcher.h"
#include "app/settings/app_folders.h"
#include "app/local_api/start_local_api.h"
#include "app/setup/setup_core.h"
#include "app/setup/work_timer_lifecycle.h"
#include "app/commands/shortcut_registration.h"
#include "app/platform/tray/moraine_tray.h"
#include "app/shell/app_icon.h"
#include "app/shell/desktop_services.h"
#include "app/shell/fatal_dialog.h"
#include "app/shell/heap_release.h"
#include "app/shell/main_thread.h"
#include "app/shell/private_temp.h"
#include "app/tutorial/tutorial_folders.h"
#include "app/shell/single_instance.h"
#include "app/shell/software_drawing.h"
#include "app/shell/start_switches.h"
#include "app/shell/webview_shell.h"
#include "app/shell/window_frame.h"
#include "core/base/private_files.h"
#include "core/changes/change_batch.h"
#include "core/vault/cache_release.h"
#include "core/vault/read_indexes.h"
#include "knowledge/run_knowledge_index.h"

namespace mor::app {
namespace {

constexpr size_t kConfigStack = 8 * 1024 * 1024;
constexpr int kWorkerThreads = 4;
constexpr int kMcpHandlerThreads = 4;

struct TutorialFolders {
  std::filesystem::path base;    // holds `tutorial`
  std::filesystem::path folder;  // base / tutorial
};

// The tutorial's base: MOR_DATA_DIR when usable, else the per-user data folder; emptied first on --tutorial-reset.
std::expected<TutorialFolders, std::string> prepare_tutorial_folders(bool reset) {
  auto base = tutorial_base_folder();
  if (!base) return std::unexpected(base.error());
  if (reset)
    if (auto r = reset_tutorial_folder(*base); !r) return std::unexpected(r.error());
  auto folder = prepare_tutorial_folder(*base);
  if (!folder) return std::unexpected(folder.error());
  return TutorialFolders{*base, *folder};
}

// The configuration is built on a thread of its own, as the start-up rules ask.
AppConfig build_config_on_big_stack() {
  struct Job {
    AppConfig config;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        static_cast<Job*>(p)->config = generated_app_context();
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  return job.config;
}

int run_app(std::span<const char* const> args) {
  StartSwitches switches = read_start_switches(args);
  AppConfig config = build_config_on_big_stack();

  gtk_init(nullptr, nullptr);

  auto data_dir = data_dir_override();
  auto app_data = app_data_folder();
  std::filesystem::path data = data_dir ? *data_dir : app_data.value_or(std::filesystem::temp_directory_path());

  StartInfo start;
  std::filesystem::path web_data = web_data_folder(data, false);
  if (switches.tutorial) {
    use_tutorial_titles(config);
    auto tutorial = prepare_tutorial_folders(switches.reset);
    if (tutorial) {
      start.tutorial_base = tutorial->base;
      web_data = tutorial->folder / "webview";
    } else {
      // The pages must never write into the user's own storage: give them a private throw-away folder.
      start.tutorial_error = tutorial.error();
      auto scratch = make_private_temp_folder(runtime_folder(data / "run"),
                                              "mor-tutorial-failed-" + std::to_string(getpid()) + "-");
      web_data = scratch ? *scratch / "webview" : std::filesystem::path("/nonexistent/moraine-webview");
    }
  }

  std::unique_ptr<SingleInstance> instance;
  if (single_instance_applies()) {
    auto acquired = SingleInstance::acquire(runtime_folder(data / "run"), data.string());
    if (acquired) {
      instance = std::move(*acquired);
      if (instance->role() == SingleInstance::Role::Second) {
        auto knocked = instance->knock();
        if (!knocked) std::fprintf(stderr, "[moraine] could not reach the running Moraine: %s\n", knocked.error().c_str());
        return 0;
      }
    } else {
      std::fprintf(stderr, "[moraine] could not check for a running Moraine: %s\n", acquired.error().c_str());
    }
  }

  auto states = std::make_shared<ManagedStates>();
  // The MCP requests' checks and tool calls, off the workers that carry their sockets.
  asio::thread_pool mcp_handlers(kMcpHandlerThreads);
  asio::thread_pool workers(kWorkerThreads);
  auto dispatcher = std::make_shared<Dispatcher>(std::make_shared<const CommandTable>(build_command_table()), workers);
  // WebKit makes its page storage with modes of its own: the folder around it keeps it private.
  if (auto made = create_private_folders(web_data); !made)
    std::fprintf(stderr, "[moraine] could not make the page storage folder: %s\n", made.error().text().c_str());
  ShellOptions options{config, web_data, switches.tutorial, switches.automation};
  WebViewShell shell(std::move(options), dispatcher, states);
  // What start-up alone needed goes back, off the main thread; a big vault's read indexes are made then.
  shell.when_start_up_over([&workers, states] {
    asio::post(workers, [states] {
      auto state = states->app_state();
      if (state) release_writer_cache(*state->vault.shared);
      return_free_heap_pages();
      if (!state) return;
      if (auto built = build_read_indexes(*state->vault.shared); !built)
        std::fprintf(stderr, "[moraine] could not make the read indexes: %s\n", built.error().display().c_str());
    });
  });
  // The windows and the web process come up while setup runs on a thread of
  // its own; the pages' requests wait until setup is done.
  shell.create_windows();
  auto services = std::make_shared<DesktopServices>(shell, states);
  states->manage_shell(services);
  bool setup_done = false, show_when_done = false;  // main thread only
  if (instance) {
    auto listening = instance->listen([&] {
      run_on_main([&] {
        if (setup_done) shell.show_main_window();
        else show_when_done = true;  // a second start during setup: shown once there is something to show
      });
    });
    if (!listening) std::fprintf(stderr, "[moraine] could not listen for a second start: %s\n", listening.error().c_str());
  }

  ChangeCallback emit_changed = [&shell](const ChangeBatch& batch) {
    shell.emit("mor://changed", write_change_batch(batch));
  };
  ai::ConversionProgress emit_conversion = conversion_progress_to(services);
  int exit_code = 0;
  std::unique_ptr<Tray> tray;
  auto finish_start = [&](SetupOutcome& outcome) {
    setup_done = true;
    if (auto* stop = std::get_if<FatalStop>(&outcome)) {
      show_fatal_error(*stop);  // no page is served: the dialog ends the program
      return;
    }
    if (auto* failure = std::get_if<SetupFailure>(&outcome)) {
      std::fprintf(stderr, "error while building Moraine: %s\n", failure->text.c_str());
      exit_code = 1;
      gtk_main_quit();
      return;
    }
    auto& state = *std::get<SetupReady>(outcome).state;
    state.single_instance = instance != nullptr;
    services->quit_sequence().set_single_instance(instance.get());
    if (const char* folder = getenv("MOR_WEBVIEW_DATA_DIR")) services->quit_sequence().set_start_webview_folder(folder);
    register_startup_shortcuts(state, services->shortcuts());
    std::vector<TrayPixmap> tray_icon;
    if (config.default_window_icon) tray_icon.push_back(tray_pixmap(*config.default_window_icon));
    auto built = build_tray({config.identifier, config.product_name, switches.tutorial, std::move(tray_icon)},
                            TrayActions{[&](std::string_view mode) { services->show_capture_bar(std::string(mode)); },
                                        [&] { services->show_main_window(); }, [&] { services->begin_quit(); }},
                            [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); },
                            [&](TrayHost host) { services->set_tray_shown(host == TrayHost::registered); });
    if (!built) {
      std::fprintf(stderr, "error while building Moraine: %s\n", built.error().c_str());
      exit_code = 1;
      gtk_main_quit();
      return;
    }
    tray = std::move(*built);
    if (state.tutorial && !set_smallest_page_size(shell.window("main"), 920, 560))
      std::fprintf(stderr, "[moraine] could not set the tutorial window's smallest size: the window has no page\n");
    drop_native_frame(shell.window("main"));
    shell.serve_pages();
    if (!switches.hidden || switches.automation || show_when_done) shell.show_main_window();
  };
  std::thread setup_thread([&] {
    auto outcome = std::make_shared<SetupOutcome>(run_setup_core(
        {start, process_env, emit_changed, states, start_work_timer, workers.get_executor(), emit_conversion}));
    if (auto* ready = std::get_if<SetupReady>(outcome.get()))
      start_local_api(ready->state->vault, *ready->local_api, workers.get_executor(), mcp_handlers.get_executor());
    run_on_main([&finish_start, outcome] { finish_start(*outcome); });
  });
  gtk_main();
  // The windows go now; a command still finishing on a worker must not reach them.
  main_loop_ended();
  setup_thread.join();
  // However the loop ended, no index pass may meet the process's statics being destroyed.
  if (auto knowledge = states->knowledge()) stop_knowledge_index(*knowledge);
  return exit_code;
}

}  // namespace
}  // namespace mor::app

int main(int argc, char** argv) {
  mor::app::set_heap_thresholds();
  // Before any thread starts: the environment is read by the web processes it spawns.
  mor::app::paint_on_processor_without_gpu();
  return mor::app::run_app(std::span<const char* const>(argv, argv + argc));
}
