/*
 * Builds the app's web windows and carries what passes between their pages and the program. Calls
 * arrive as script messages or as requests on the page scheme; both are checked for coming from
 * the app's own page, become a CommandCall for the dispatcher, and are answered through
 * run_on_main. Events go the other way, as scripts evaluated in the views. Start-up is staged:
 * create_windows loads the main page first, and the others follow once it has drawn, has let the
 * wait run out or is found hidden. Scheme requests are queued until serve_pages is called.
 */
#include "app/shell/webview_shell.h"

#include <fmt/format.h>
#include <libsoup/soup.h>
#include <sys/random.h>

#include <cstdio>

#include "app/settings/json_repeats.h"
#include "app/shell/app_icon.h"
#include "app/shell/bridge_script.h"
#include "app/shell/file_dialog.h"
#include "app/shell/file_drop.h"
#include "app/shell/main_thread.h"
#include "app/shell/media_permission.h"
#include "app/shell/navigation_rules.h"
#include "app/platform/opener.h"
#include "app/shell/page_server.h"
#include "app/commands/shell_services.h"
#include "app/state/app_state.h"

namespace mor::app {

namespace {

// Travels with each message signal, whose own arguments do not tell which view the message came
// from.
struct HandlerData {
  WebViewShell* shell;
  WebKitWebView* view;
};

gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer data) {
  auto* d = static_cast<HandlerData*>(data);
  d->shell->on_script_message(d->view, message, reply);
  return TRUE;
}

gboolean on_window_message_with_reply(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer data) {
  auto* d = static_cast<HandlerData*>(data);
  d->shell->on_window_message(d->view, message, reply);
  return TRUE;
}

// The envelope goes back as its text, which the bridge script parses: an object
// rebuilt across the process boundary does not keep the order of its members.
void reply_now(JSCValue* message, WebKitScriptMessageReply* reply, const std::string& envelope_text) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), envelope_text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// A secret per view, known only to the bridge script in the app's own top frame.
std::string new_frame_token() {
  unsigned char bytes[16] = {};
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted, so the loop goes on until all
  // 16 are there.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string token;
  // Two digits per byte, with a leading zero where needed (7 becomes "07"), so the token is always
  // 32 characters long.
  for (unsigned char b : bytes) token += fmt::format("{:02x}", b);
  return token;
}

// Keeps both windows on the app's own pages; see navigation_rules.h.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // A response decision is no navigation decision, so the cast below would not fit it; FALSE
  // leaves it to WebKit.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  // Both conditions must hold: a link that a script clicks without the user's doing does not count
  // as clicked.
  bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                 webkit_navigation_action_is_user_gesture(action);
  switch (judge_navigation(target, clicked, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
    case NavigationVerdict::Stay:
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationVerdict::OpenOutside:
      // The view drops the navigation in any case, so the page stays where it is even when the
      // browser cannot be started.
      webkit_policy_decision_ignore(decision);
      if (auto opened = open_with_default(target); !opened)
        std::fprintf(stderr, "[moraine] could not open %s in the browser: %s\n", target.c_str(), opened.error().c_str());
      return TRUE;
    case NavigationVerdict::Refuse:
      break;
  }
  webkit_policy_decision_ignore(decision);
  std::fprintf(stderr, "[moraine] refused to leave the app's pages for %s\n", target.c_str());
  return TRUE;
}

gboolean on_permission_asked(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  // TRUE tells WebKit that the request was answered; on_permission_request either allows or denies
  // it on every path.
  static_cast<WebViewShell*>(data)->on_permission_request(view, request);
  return TRUE;
}

void on_scheme(WebKitURISchemeRequest* request, gpointer data) {
  static_cast<WebViewShell*>(data)->on_scheme_request(request);
}

// Hands the driver session the main window's existing view instead of making a new one.
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return WEBKIT_WEB_VIEW(data);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<WebViewShell*>(data);
  GtkWindow* main = shell->window("main");
  // The web view is the window's only child, put there by make_view.
  GtkWidget* view = main ? gtk_bin_get_child(GTK_BIN(main)) : nullptr;
  if (view) g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), view);
  shell->show_main_window();
}

gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer data) {
  auto* shell = static_cast<WebViewShell*>(data);
  // TRUE keeps GTK from destroying the window. views_ holds on to it, and it can be shown again
  // later.
  if (GTK_WINDOW(window) != shell->window("main")) {
    gtk_widget_hide(window);
    return TRUE;
  }
  // Closing the tutorial's window ends the tutorial: the program starts again on
  // the user's own folders, in the tray.
  auto state = shell->states()->app_state();
  if (state && state->tutorial) {
    {
      // The arguments are stored before begin_quit, so they are in place when quitting starts, and
      // the inner scope lets go of the lock first.
      std::lock_guard lock(state->relaunch_lock);
      state->relaunch_args = std::vector<std::string>{"--hidden"};
    }
    if (auto services = shell->states()->shell()) services->begin_quit();
    return TRUE;
  }
  // Otherwise closing the main window only hides it; the program stays in the tray.
  gtk_widget_hide(window);
  // Tells the pages that the main window went out of sight; the payload is JSON text, here a plain
  // null.
  shell->emit("mor://main-hidden", "null");
  return TRUE;
}

// The capture bar goes away when it loses focus, unless the page keeps it (a recording).
gboolean on_capture_focus_out(GtkWidget* window, GdkEvent*, gpointer data) {
  auto* states = static_cast<ManagedStates*>(data);
  auto state = states->app_state();
  // Without an app state nothing can ask to keep the bar, so it is hidden.
  bool sticky = false;
  if (state) {
    std::lock_guard lock(state->sticky_lock);
    sticky = state->sticky;
  }
  if (!sticky) gtk_widget_hide(window);
  // FALSE lets GTK's own handling of the focus change run as well.
  return FALSE;
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& mime, std::string body,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
  // The stream reads the body where it is: a page body is not copied again.
  auto* owned = new std::string(std::move(body));
  // The pointer is taken from the string on the heap, after the move: a short string keeps its
  // characters inside the object itself. The string is deleted when the last reference to the
  // bytes goes, which may be long after this function returns.
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(owned->size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  // The response takes over the headers, so they are not released below, unlike the response, the
  // stream and the bytes, whose references here are this function's own.
  webkit_uri_scheme_response_set_http_headers(response, h);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  // A request without a body gives a null stream and an empty string. The stream belongs to the
  // caller and is released at the end.
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char buffer[65536];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    // Zero is the end of the body and a negative count a read error; both end the loop with what
    // was read so far.
    if (n <= 0) break;
    body.append(buffer, static_cast<size_t>(n));
  }
  g_object_unref(stream);
  return body;
}

// Bridge requests come from the app's own pages only. WebKit names no origin
// for the page's own requests and names every other one ("null" for a sandboxed frame).
bool from_own_origin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return !origin || std::string_view(origin) == kPageOrigin;
}

constexpr std::string_view kUnreadableCall = "a page call must be JSON nesting at most 512 levels";

// Gives the JSON text a page receives, an object with one member, "ok" or "error". Bytes have no
// place in it, so a command that answers with them becomes an error here even if it succeeded.
std::string envelope(const CommandReply& reply) {
  OrderedJson j = OrderedJson::object();
  if (std::holds_alternative<RawBytes>(reply.value))
    j["error"] = "this command answers with bytes; call it through fetchBytes";
  else
    j[reply.ok ? "ok" : "error"] = std::get<OrderedJson>(reply.value);
  return dump_compact(j);
}

}  // namespace

WebViewShell::WebViewShell(ShellOptions options, std::shared_ptr<Dispatcher> dispatcher,
                           std::shared_ptr<ManagedStates> states)
    : options_(std::move(options)), dispatcher_(std::move(dispatcher)), states_(std::move(states)) {
  // Cookies, page storage and cache all stay below the one web data folder, so tutorial and normal
  // runs with different folders do not mix.
  std::string data = (options_.web_data_folder / "data").string();
  std::string cache = (options_.web_data_folder / "cache").string();
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(),
                                      nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // The web processes run sandboxed, except under a WebDriver session, whose
  // inspector connection the sandbox's closed network would cut.
  webkit_web_context_set_sandbox_enabled(context_, !options_.automation);
  webkit_web_context_register_uri_scheme(context_, std::string(kPageScheme).c_str(), on_scheme, this, nullptr);
  // A secure context, which the microphone needs; never "local", which would let
  // the pages read local files.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context_),
                                                        std::string(kPageScheme).c_str());
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

// The timer goes first, since it holds a pointer to this object. Queued requests are then ended
// with an error and give back the reference on_scheme_request took. The windows are destroyed
// before the context their views use.
WebViewShell::~WebViewShell() {
  if (first_view_wait_) g_source_remove(first_view_wait_);
  for (WebKitURISchemeRequest* request : waiting_) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Moraine is closing");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_object_unref(request);
  }
  for (auto& [label, v] : views_)
    if (v.window) gtk_widget_destroy(v.window);
  if (context_) g_object_unref(context_);
}

// Makes one window with its view and enters it in views_. A related view takes its context from
// the first view and can share its web process, so the context is named only when there is no
// related one.
WebKitWebView* WebViewShell::make_view(const WindowConfig& config, WebKitWebView* related) {
  // One content manager per view: a script message does not say which view sent it.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string token = new_frame_token();
  const std::string own_pages = app_page_pattern();
  const char* allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(config.label, options_.tutorial, token).c_str(),
                             WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow,
                             nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitWebView* view = related
                            ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                           "user-content-manager", content, nullptr))
                            : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                           "user-content-manager", content,
                                                           "is-controlled-by-automation",
                                                           options_.automation && config.label == "main", nullptr));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "mor", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "morWindow", nullptr);
  // Each connection gets a HandlerData of its own, because each frees its data when it is closed;
  // one shared object would be deleted twice.
  auto* data = new HandlerData{this, view};
  auto free_data = [](gpointer d, GClosure*) { delete static_cast<HandlerData*>(d); };
  g_signal_connect_data(content, "script-message-with-reply-received::mor", G_CALLBACK(on_message_with_reply), data,
                        free_data, GConnectFlags(0));
  g_signal_connect_data(content, "script-message-with-reply-received::morWindow",
                        G_CALLBACK(on_window_message_with_reply), new HandlerData{this, view}, free_data,
                        GConnectFlags(0));

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Keeps scripts from opening windows unasked; links that want a new window still reach
  // on_decide_policy.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Only the capture bar records (voice notes); a test session gets WebKit's
  // stand-in microphone instead of the machine's.
  bool records = config.label == "capture";
  webkit_settings_set_enable_media_stream(settings, records);
  webkit_settings_set_enable_mock_capture_devices(settings, records && options_.automation);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_asked), this);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  if (config.min_size) {
    GdkGeometry hints{};
    hints.min_width = config.min_size->first;
    hints.min_height = config.min_size->second;
    // Only the minimum is declared; for the main window that is 860 by 560.
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
  gtk_window_set_keep_above(GTK_WINDOW(window), config.always_on_top);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), config.skip_taskbar);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  if (config.all_workspaces) gtk_window_stick(GTK_WINDOW(window));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  // Receives the states rather than the shell, since it needs nothing but the sticky flag.
  if (config.label == "capture")
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_capture_focus_out), states_.get());

  // From here on label_of, window and the frame check can find this view. Nothing is loaded yet;
  // the address waits for load_page.
  views_[config.label] =
      View{config.label, window, view, content, std::move(token), std::string(kPageOrigin) + "/" + config.page};
  // Only the main page takes dropped files. Their paths are granted through path_grants, and the
  // drop event is sent to that page alone.
  if (config.label == "main")
    install_file_drop(view, {[this](const std::vector<std::string>& paths) { grant_paths(paths); },
                             [this](std::string payload) { emit(std::string(kDragDropEvent), std::move(payload), "main"); }});
  return view;
}

namespace {
// The pages' own first calls are answered within this time of their load.
constexpr guint kStartSettleSeconds = 2;

void on_page_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // Earlier load stages are skipped. The handler then removes itself, so a later reload of the
  // page is not counted as part of the start.
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_page_load_changed), data);
  static_cast<WebViewShell*>(data)->page_loaded(view);
}

gboolean run_start_up_over(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// Also when the source goes without running (the loop ended first).
void drop_start_up_over(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

// Loads each page once: loading is never reset, so the different triggers of load_waiting_pages
// may overlap without harm. An unknown label is ignored.
void WebViewShell::load_page(std::string_view label) {
  auto it = views_.find(label);
  if (it == views_.end() || it->second.loading) return;
  it->second.loading = true;
  // Connected before the load starts, so its end cannot be missed.
  g_signal_connect(it->second.web_view, "load-changed", G_CALLBACK(on_page_load_changed), this);
  webkit_web_view_load_uri(it->second.web_view, it->second.uri.c_str());
}

// Runs start_up_over_ once, some time after the last page has loaded. With two windows, the main
// page's load leaves all false because the capture bar has not loaded; the capture bar's load
// makes it true and starts the 2 second timer.
void WebViewShell::page_loaded(WebKitWebView* view) {
  bool all = true;
  for (auto& [label, v] : views_) {
    if (v.web_view == view) v.loaded = true;
    all = all && v.loaded;
  }
  if (!all || !start_up_over_) return;
  // The timer owns the moved function on the heap and frees it through drop_start_up_over, whether
  // or not it ran.
  g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kStartSettleSeconds, run_start_up_over,
                             new std::function<void()>(std::move(start_up_over_)), drop_start_up_over);
  // A moved-from std::function may hold anything, so it is emptied explicitly; the test above
  // relies on that.
  start_up_over_ = nullptr;
}

void WebViewShell::load_waiting_pages() {
  for (auto& [label, v] : views_) load_page(label);
}

namespace {
// A page that breaks before drawing never says; the capture bar must load all the same.
constexpr guint kFirstViewWaitSeconds = 5;

gboolean stop_waiting_for_first_view(gpointer data) {
  auto* shell = static_cast<WebViewShell*>(data);
  shell->load_waiting_pages();
  return G_SOURCE_REMOVE;
}
}  // namespace

// Starts the wait at most once, and not at all when the page reported its first view before its
// load ended.
void WebViewShell::wait_for_first_view() {
  if (first_view_drawn_ || first_view_wait_) return;
  first_view_wait_ = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kFirstViewWaitSeconds, stop_waiting_for_first_view, this,
      [](gpointer data) { static_cast<WebViewShell*>(data)->first_view_wait_ = 0; });
}

// Reached through the page's "firstViewDrawn" message. Repeats are ignored, as a reload of the
// page may send it again.
void WebViewShell::first_view_drawn() {
  if (first_view_drawn_) return;
  first_view_drawn_ = true;
  // Also sets first_view_wait_ to zero, through the timer's own clean-up function.
  if (first_view_wait_) g_source_remove(first_view_wait_);
  // The line is flushed at once so that a program reading stderr sees it at the moment of the
  // first frame.
  if (getenv("MOR_REPORT_FIRST_FRAME")) {
    std::fputs("[moraine] first frame\n", stderr);
    std::fflush(stderr);
  }
  load_waiting_pages();
}

namespace {
// While the main window stays hidden no frame is drawn: the others load once the main page has.
gboolean load_waiting_if_hidden(gpointer data) {
  auto* shell = static_cast<WebViewShell*>(data);
  GtkWindow* main = shell->window("main");
  // Asked again here, because the window may have been shown since the idle call was queued; then
  // the first view or the timer triggers the loads instead.
  if (!main || !gtk_widget_get_mapped(GTK_WIDGET(main))) shell->load_waiting_pages();
  return G_SOURCE_REMOVE;
}

void on_main_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_main_load_changed), data);
  auto* shell = static_cast<WebViewShell*>(data);
  // The timer also covers the case where the window is mapped but the page never reports a
  // drawing.
  shell->wait_for_first_view();
  // A start with the window hidden maps nothing; give a show already on its way its turn first.
  if (!gtk_widget_get_mapped(gtk_widget_get_toplevel(GTK_WIDGET(view)))) g_idle_add(load_waiting_if_hidden, data);
}
}  // namespace

// Makes the windows in the order of the configuration. The first view becomes the related view of
// those after it. With "main" and "capture" configured, main starts loading at once while the
// capture bar is only built.
void WebViewShell::create_windows() {
  // The fallback of every window without an icon of its own: both windows and the dialogs.
  if (const auto& icon = options_.config.default_window_icon) {
    GdkPixbuf* pixbuf = icon_pixbuf(*icon);
    gtk_window_set_default_icon(pixbuf);
    // GTK keeps a reference of its own to the default icon.
    g_object_unref(pixbuf);
  }
  // The variable's presence counts, even when it is empty. Without the capture bar, page_loaded
  // waits for the main page alone.
  bool without_capture = getenv("MOR_WITHOUT_CAPTURE_WINDOW") != nullptr;
  WebKitWebView* first = nullptr;
  for (const auto& config : options_.config.windows) {
    if (without_capture && config.label == "capture") continue;
    WebKitWebView* view = make_view(config, first);
    if (!first) first = view;
    if (config.label != "main") continue;
    // Connected before load_page, so this handler sees the end of the main page's load.
    g_signal_connect(view, "load-changed", G_CALLBACK(on_main_load_changed), this);
    // The web process starts with this load: it comes up while the other windows are made.
    load_page("main");
  }
  // Without a main window nothing would ever trigger the waiting loads, so they start right away.
  if (!views_.contains("main")) load_waiting_pages();
}

// Null for a label that was not created, such as the capture bar when it is left out; callers
// check for that.
GtkWindow* WebViewShell::window(std::string_view label) const {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : GTK_WINDOW(it->second.window);
}

std::string WebViewShell::label_of(WebKitWebView* view) const {
  for (const auto& [label, v] : views_)
    if (v.web_view == view) return label;
  return "";
}

// Without a target every view gets the event. The payload goes into the script as it stands, so it
// must be valid JSON. The strings are moved into the task because the caller's own may be gone
// when it runs.
void WebViewShell::emit(std::string event, std::string payload_json, std::optional<std::string> target) {
  run_on_main([this, event = std::move(event), payload = std::move(payload_json), target = std::move(target)] {
    std::string script = deliver_event_script(event, payload);
    for (auto& [label, v] : views_) {
      if (target && *target != label) continue;
      // A length of -1 means the text ends at its zero byte. No callback is given, so a script
      // that fails in one page goes unnoticed here.
      webkit_web_view_evaluate_javascript(v.web_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  });
}

void WebViewShell::show_main_window() {
  run_on_main([this] {
    GtkWindow* main = window("main");
    if (!main) return;
    // A minimised window is restored and a hidden one shown before it is brought to the front, so
    // the call works from either state.
    gtk_window_deiconify(main);
    gtk_widget_show(GTK_WIDGET(main));
    gtk_window_present(main);
  });
}

void WebViewShell::grant_paths(const std::vector<std::string>& paths) {
  // Without shell services the paths are dropped, and the page gets no grant for them.
  if (auto services = states_->shell()) services->path_grants().grant(paths);
}

void WebViewShell::dispatch(CommandCall call) {
  // Name and reply are copied first, because the call is moved into the dispatcher and cannot be
  // read afterwards. If no command has that name, the page still gets an answer.
  std::string name = call.name;
  auto reply = call.reply;
  if (!dispatcher_->dispatch_command(std::move(call)))
    reply(CommandReply{false, OrderedJson(command_not_found_text(name))});
}

// A message passes only if its "frame" member is a string equal to the token of the very view it
// came through. Other frames in the view can reach the message handler too, but were never given
// the token. A message that is not an object fails.
bool WebViewShell::from_own_page(WebKitWebView* view, JSCValue* message) const {
  bool own = false;
  for (const auto& [label, v] : views_) {
    if (v.web_view != view || !jsc_value_is_object(message)) continue;
    JSCValue* frame = jsc_value_object_get_property(message, "frame");
    if (jsc_value_is_string(frame)) {
      char* text = jsc_value_to_string(frame);
      own = text && v.frame_token == text;
      g_free(text);
    }
    g_object_unref(frame);
  }
  if (!own) std::fputs("[moraine] no answer to a bridge message from a frame that is not the app's own page\n", stderr);
  return own;
}

// Turns a page message with "cmd" and optional "args" into a command call. A message from a
// foreign frame is dropped without an answer.
void WebViewShell::on_script_message(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply) {
  if (!from_own_page(view, message)) return;
  // The reply and the message's script context stay alive until the answer comes back.
  webkit_script_message_reply_ref(reply);
  g_object_ref(message);
  // Must be called exactly once: it gives back the two references taken above. The text is built
  // wherever the command finishes, while the script values are touched only inside run_on_main.
  auto answer = [reply, message](CommandReply r) {
    std::string text = envelope(r);
    run_on_main([reply, message, text = std::move(text)] {
      reply_now(message, reply, text);
      webkit_script_message_reply_unref(reply);
      g_object_unref(message);
    });
  };
  char* json_text = jsc_value_to_json(message, 0);
  // The same reader as the command host's: a key named twice is refused where it stands.
  auto parsed = parse_json_marking_repeats(json_text ? json_text : "");
  g_free(json_text);
  if (!parsed || !parsed->is_object() || !parsed->contains("cmd") || !(*parsed)["cmd"].is_string()) {
    // Two different errors: text the reader refused, or readable JSON that is not an object with a
    // string "cmd".
    answer(CommandReply{false, OrderedJson(parsed ? std::string("a page call needs a command name") : std::string(kUnreadableCall))});
    return;
  }
  // A call without arguments gets an empty object, so commands need not handle a missing one.
  Json args = parsed->value("args", Json::object());
  dispatch(CommandCall{(*parsed)["cmd"].get<std::string>(), std::move(args), label_of(view), states_, answer});
}

// The page's own title bar and zoom: the main window may use every operation,
// the capture bar only dragging (both pages have a drag region).
void WebViewShell::on_window_message(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply) {
  if (!from_own_page(view, message)) return;
  char* json_text = jsc_value_to_json(message, 0);
  // Window operations take few values, so the plain reader is used here, without the check for
  // repeated keys.
  auto parsed = parse_json(json_text ? json_text : "");
  g_free(json_text);
  std::string label = label_of(view);
  GtkWindow* win = window(label);
  std::string op = parsed && parsed->is_object() ? parsed->value("op", "") : "";
  // done and refuse refer to this call's locals, so they serve only answers given before it
  // returns; openFiles builds its own.
  auto done = [&](OrderedJson value) {
    OrderedJson j = OrderedJson::object();
    j["ok"] = std::move(value);
    reply_now(message, reply, dump_compact(j));
  };
  auto refuse = [&](const std::string& text) {
    OrderedJson j = OrderedJson::object();
    j["error"] = text;
    reply_now(message, reply, dump_compact(j));
  };
  if (!win) return refuse("this page has no window");
  bool main = label == "main";
  // This and startDrag come before the main window check, so the capture bar is answered as well.
  if (op == "isMaximized") return done(bool(gtk_window_is_maximized(win)));
  if (op == "startDrag") {
    gint x = 0, y = 0;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(win)));
    // The drag starts at the pointer's present place on the screen, with button 1, the left one;
    // nothing about the press is read from the message.
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_move_drag(win, 1, x, y, GDK_CURRENT_TIME);
    return done(nullptr);
  }
  if (!main) return refuse("only the main window may do " + op);
  if (op == "minimize") {
    gtk_window_iconify(win);
    return done(nullptr);
  }
  if (op == "toggleMaximize") {
    gtk_window_is_maximized(win) ? gtk_window_unmaximize(win) : gtk_window_maximize(win);
    return done(nullptr);
  }
  if (op == "close") {
    // Goes through on_delete like the window's own close button, so in the tutorial it starts the
    // quit instead.
    gtk_window_close(win);  // the close request hides the main window
    return done(nullptr);
  }
  if (op == "openFiles") {
    // Answered once the user closes the dialog; the chosen paths become the page's to attach.
    webkit_script_message_reply_ref(reply);
    g_object_ref(message);
    choose_files(win, [this, message, reply](std::optional<std::vector<std::string>> paths) {
      // Granted before the answer goes out, so the page can use the paths as soon as it has them.
      // A cancelled dialog grants nothing and answers with a null "ok".
      if (paths) grant_paths(*paths);
      OrderedJson j = OrderedJson::object();
      j["ok"] = paths ? OrderedJson(*paths) : OrderedJson(nullptr);
      reply_now(message, reply, dump_compact(j));
      webkit_script_message_reply_unref(reply);
      g_object_unref(message);
    });
    return;
  }
  if (op == "firstViewDrawn") {
    first_view_drawn();
    return done(nullptr);
  }
  // op is non-empty only if the message was an object, so indexing it is valid. A missing value
  // reads as null, is not a number and ends in the refusal below.
  if (op == "setZoom" && (*parsed)["value"].is_number()) {
    webkit_web_view_set_zoom_level(view, (*parsed)["value"].get<double>());
    return done(nullptr);
  }
  return refuse("unknown window operation: " + op);
}

// Gathers what is asked, by which window and from which page, and leaves the verdict to
// permission_granted. For requests other than user media, the device fields keep their defaults.
void WebViewShell::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request) {
  PermissionAsk ask;
  std::string label = label_of(view);
  const char* uri = webkit_web_view_get_uri(view);
  ask.window_label = label;
  ask.page_uri = uri ? uri : "";
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    ask.kind = PermissionKind::UserMedia;
    ask.audio = webkit_user_media_permission_is_for_audio_device(media);
    ask.video = webkit_user_media_permission_is_for_video_device(media);
    ask.display = webkit_user_media_permission_is_for_display_device(media);
  }
  bool granted = permission_granted(ask);
  if (granted) {
    webkit_permission_request_allow(request);
    return;
  }
  webkit_permission_request_deny(request);
  std::fprintf(stderr, "[moraine] refused a page's request for %s in the %s window\n",
               ask.kind == PermissionKind::UserMedia ? "a camera, screen or microphone" : "a permission",
               label.empty() ? "unknown" : label.c_str());
}

// Opens the page scheme and answers what has piled up, in order of arrival. serving_ must be true
// first, or on_scheme_request would queue the same requests again.
void WebViewShell::serve_pages() {
  serving_ = true;
  std::vector<WebKitURISchemeRequest*> waiting = std::move(waiting_);
  waiting_.clear();
  for (WebKitURISchemeRequest* request : waiting) {
    on_scheme_request(request);
    g_object_unref(request);
  }
}

void WebViewShell::on_scheme_request(WebKitURISchemeRequest* request) {
  if (!serving_) {
    // Nothing is answered yet, so the page simply keeps loading. The reference keeps the request
    // alive until serve_pages or the destructor deals with it.
    waiting_.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  // Two prefixes carry commands: "/__bytes/" takes the body as raw bytes, "/__call/" takes it as
  // JSON arguments. Any other path is a page file, served without the origin check.
  bool bytes_in = path.starts_with("/__bytes/");
  bool bytes_out = path.starts_with("/__call/");
  if (!bytes_in && !bytes_out) {
    PageResponse page = serve_page(path);
    finish_request(request, page.status, page.mime, std::move(page.body), page.headers);
    return;
  }
  if (!from_own_origin(request)) {
    std::fputs("[moraine] no answer to a bridge request from a frame that is not the app's own page\n", stderr);
    finish_request(request, 403, "text/plain; charset=utf-8", "", {});
    return;
  }
  // Cuts off the prefix, 9 or 8 characters long: "/__call/abc" leaves "abc".
  std::string cmd = path.substr(bytes_in ? 9 : 8);
  std::string body = read_body(request);
  CommandPayload payload = RawBytes{std::move(body)};
  bool unreadable = false;
  if (bytes_out) {
    // As a message's arguments: no key named twice, no text that is not JSON or nests too deep.
    auto args = parse_json_marking_repeats(std::get<RawBytes>(payload).bytes);
    unreadable = !args;
    // On unreadable text the payload is only a placeholder, as the call is answered with an error
    // before any dispatch.
    payload = args ? std::move(*args) : Json::object();
  }
  // The answer may come after this function has returned; answer gives the reference back and so
  // must run exactly once.
  g_object_ref(request);
  auto answer = [request](CommandReply r) {
    run_on_main([request, r = std::move(r)]() mutable {
      const std::vector<std::pair<std::string, std::string>> no_headers;
      // Successful bytes go out as they are. Everything else, errors included, is an envelope with
      // status 200, so the page tells success from failure by the content, not the status.
      if (r.ok && std::holds_alternative<RawBytes>(r.value))
        finish_request(request, 200, "application/octet-stream", std::move(std::get<RawBytes>(r.value).bytes),
                       no_headers);
      else
        finish_request(request, 200, "application/json", envelope(r), no_headers);
      g_object_unref(request);
    });
  };
  if (unreadable) return answer(CommandReply{false, OrderedJson(std::string(kUnreadableCall))});
  char* unescaped = g_uri_unescape_string(cmd.c_str(), nullptr);
  // A name with a broken percent escape cannot be unescaped and is looked up as it was sent.
  std::string name = unescaped ? unescaped : cmd;
  g_free(unescaped);
  dispatch(CommandCall{name, std::move(payload),
                       label_of(webkit_uri_scheme_request_get_web_view(request)), states_, answer});
}

}  // namespace mor::app
