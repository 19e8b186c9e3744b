// Our layer over GTK 3 and WebKitGTK: the two windows with their web views
// (one web context, one related web process), the pages served from the
// executable on the moraine:// scheme, the invoke bridge, and events to the
// pages. Everything here runs on the GTK main thread unless it says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/dispatcher.h"
#include "app/shell/app_config.h"
#include "app/shell/capture_bar_state.h"

namespace mor::app {

struct ShellOptions {
  AppConfig config;
  std::filesystem::path web_data_folder;  // page storage and caches
  bool tutorial = false;
  bool automation = false;  // started by a WebDriver session
};

class WebViewShell {
 public:
  WebViewShell(ShellOptions options, std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<ManagedStates> states);
  ~WebViewShell();
  WebViewShell(const WebViewShell&) = delete;
  WebViewShell& operator=(const WebViewShell&) = delete;

  // Both windows, hidden; the main page loading, the others once the main
  // page has drawn its first view (or loaded, while its window is hidden).
  // MOR_WITHOUT_CAPTURE_WINDOW leaves the capture window out (the start-up bench).
  void create_windows();
  // Until this is called the pages' requests wait: none is answered before
  // setup is done. Answers those waiting, and every later one at once.
  void serve_pages();
  // Starts loading the page of `label` unless it has begun already.
  void load_page(std::string_view label);
  // Starts loading every page still waiting.
  void load_waiting_pages();
  // The main page says its first view is on screen: the start-up's first frame.
  // Only then do the other pages load, so that they do not share the web
  // process with the main page's start. Once; later calls do nothing.
  void first_view_drawn();
  // After the main page has loaded: the other pages wait for its first view
  // only so long, in case the page never says.
  void wait_for_first_view();
  // Said when `view` has finished loading. Once every page has, and the
  // pages' first calls have had their time, start-up is over: `fn` runs then,
  // on the main thread, once.
  void page_loaded(WebKitWebView* view);
  void when_start_up_over(std::function<void()> fn) { start_up_over_ = std::move(fn); }

  // Sends an event to every web view, or to the one of `target`. Any thread.
  void emit(std::string event, std::string payload_json, std::optional<std::string> target = std::nullopt);
  // Leaves the minimised state, shows and focuses the main window. Any thread.
  void show_main_window();

  GtkWindow* window(std::string_view label) const;
  const ShellOptions& options() const { return options_; }
  const std::shared_ptr<ManagedStates>& states() const { return states_; }
  // Kept by the capture window's handlers; shared, as the commands read it from their threads.
  const std::shared_ptr<CaptureBarState>& capture_bar() const { return capture_bar_; }

  // Bridge entry points (called from WebKit's signal handlers).
  void on_script_message(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply);
  void on_scheme_request(WebKitURISchemeRequest* request);
  void on_window_message(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply);
  // Grants the capture bar's page the microphone and refuses every other request.
  void on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request);

 private:
  struct View {
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* web_view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::string frame_token;  // see bridge_script.h
    std::string uri;
    bool loading = false;
    bool loaded = false;
  };

  WebKitWebView* make_view(const WindowConfig& config, WebKitWebView* related);
  std::string label_of(WebKitWebView* view) const;
  // Whether a script message came from the bridge in the view's own top frame;
  // writes a line to standard error when not.
  bool from_own_page(WebKitWebView* view, JSCValue* message) const;
  void dispatch(CommandCall call);
  // Paths the main window's dialog or a drop handed to the page may be attached.
  void grant_paths(const std::vector<std::string>& paths);

  ShellOptions options_;
  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<ManagedStates> states_;
  std::shared_ptr<CaptureBarState> capture_bar_ = std::make_shared<CaptureBarState>();
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, View, std::less<>> views_;
  bool serving_ = false;
  bool first_view_drawn_ = false;
  guint first_view_wait_ = 0;  // the source that loads the other pages if the main page never says
  std::function<void()> start_up_over_;  // taken once every page has loaded
  std::vector<WebKitURISchemeRequest*> waiting_;  // each holds a reference
};

}  // namespace mor::app
