// The yardstick for the desktop benchmarks: a bare WebKitGTK program made the way
// moraine makes its windows (a website data folder, the sandboxed web process, pages
// from a secure scheme of its own, windows of moraine's sizes, a second window
// sharing the first one's web process), with nothing of ours in it. It prints
// "[bare] first frame" once the first page says that its content is on screen (in the
// second animation frame after it is in the document), as moraine does when
// MOR_REPORT_FIRST_FRAME is set.
//
//   bare_webkit_page DATA_DIR [--main-only] [--round-trips BLOCKS] [--pages DIR]
//
// With --pages the main window shows DIR's index.html and its assets instead (the
// library floor page library_floor_build.mjs makes); the second window keeps the bare page.
//
// With --round-trips the page times BLOCKS blocks of 50 script messages with reply,
// one after another (the shape of moraine's bridge call, answered at once from the
// main loop), prints their sorted mean times in microseconds as a JSON array on
// standard output and quits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char* kScheme = "barepage";

const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>Bare</title>
<style>body{font:14px sans-serif;margin:0;padding:24px;background:#fafafa}</style></head>
<body><h1>A bare page</h1><p>Nothing of the program's own runs here.</p>
<script>
requestAnimationFrame(() => requestAnimationFrame(() => window.webkit.messageHandlers.drawn.postMessage(0)));
const blocks = Number(new URLSearchParams(location.search).get("round-trips") || 0);
if (blocks > 0) (async () => {
  const call = () => window.webkit.messageHandlers.bare.postMessage({ cmd: "change_seq", args: {} }).then(JSON.parse);
  for (let i = 0; i < 200; i++) await call();
  const times = [];
  for (let b = 0; b < blocks; b++) {
    const began = performance.now();
    for (let i = 0; i < 50; i++) await call();
    times.push(((performance.now() - began) * 1000) / 50);
  }
  window.webkit.messageHandlers.done.postMessage(JSON.stringify(times.sort((a, b) => a - b)));
})();
</script></body></html>)html";

struct Options {
  std::string data_dir;
  bool main_only = false;
  int round_trips = 0;
  std::string pages_dir;
};

const char* content_type(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"}, {".woff2", "font/woff2"}};
  for (const auto& [suffix, type] : kTypes)
    if (g_str_has_suffix(path.c_str(), suffix)) return type;
  return "application/octet-stream";
}

void fail(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// A file of the --pages folder; a path that climbs out of it is refused.
void serve_file(WebKitURISchemeRequest* request, const std::string& pages_dir, const std::string& path) {
  if (path.find("..") != std::string::npos) return fail(request, "outside the pages folder");
  gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents((pages_dir + path).c_str(), &text, &length, nullptr)) return fail(request, "no such file");
  GInputStream* body = g_memory_input_stream_new_from_data(text, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, body, static_cast<gint64>(length), content_type(path));
  g_object_unref(body);
}

// `data`: the --pages folder, or empty for the bare page everywhere.
void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  const std::string& pages_dir = *static_cast<const std::string*>(data);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (!pages_dir.empty() && path != "/second.html") return serve_file(request, pages_dir, path);
  GInputStream* body = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, body, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(body);
}

bool hop_through_thread = false;

struct Pending {
  JSCValue* message;
  WebKitScriptMessageReply* reply;
};

gboolean reply_pending(gpointer data) {
  auto* p = static_cast<Pending*>(data);
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(p->message), R"({"ok":0})");
  webkit_script_message_reply_return_value(p->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(p->reply);
  g_object_unref(p->message);
  delete p;
  return G_SOURCE_REMOVE;
}

// Answers like a cheap command: a small envelope's text, from the main loop, or
// (BARE_HOP) after a hop to another thread and back, the path a command takes.
gboolean answer_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  auto* p = new Pending{static_cast<JSCValue*>(g_object_ref(message)), webkit_script_message_reply_ref(reply)};
  if (!hop_through_thread) {
    reply_pending(p);
    return TRUE;
  }
  std::thread([p] { g_idle_add_full(G_PRIORITY_DEFAULT, reply_pending, p, nullptr); }).detach();
  return TRUE;
}

void print_times(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  std::printf("%s\n", text);
  std::fflush(stdout);
  g_free(text);
  gtk_main_quit();
}

// The second window's page, loaded after the first page's first frame as moraine loads the capture bar's.
WebKitWebView* waiting_view = nullptr;
std::string waiting_uri;

// Said by both pages; only the first page's first word counts.
void on_drawn(WebKitUserContentManager*, JSCValue*, gpointer) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fputs("[bare] first frame\n", stderr);
  std::fflush(stderr);
  if (waiting_view) webkit_web_view_load_uri(waiting_view, waiting_uri.c_str());
}

WebKitWebView* open_window(WebKitWebContext* context, WebKitWebView* related, const std::string& uri, int width,
                           int height) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "done");
  webkit_user_content_manager_register_script_message_handler(content, "drawn");
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(answer_call), nullptr);
  g_signal_connect(content, "script-message-received::done", G_CALLBACK(print_times), nullptr);
  g_signal_connect(content, "script-message-received::drawn", G_CALLBACK(on_drawn), nullptr);
  auto* view = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                      "user-content-manager", content, nullptr))
                       : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                      "user-content-manager", content, nullptr));
  g_object_unref(content);
  if (getenv("BARE_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (related) {
    gtk_widget_show(GTK_WIDGET(view));
    waiting_view = view;
    waiting_uri = uri;
    return view;
  }
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, uri.c_str());
  return view;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--main-only") options.main_only = true;
    else if (arg == "--round-trips" && i + 1 < argc) options.round_trips = std::atoi(argv[++i]);
    else if (arg == "--pages" && i + 1 < argc) options.pages_dir = argv[++i];
    else if (options.data_dir.empty() && arg.rfind("--", 0) != 0) options.data_dir = arg;
    else return false;
  }
  return !options.data_dir.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s DATA_DIR [--main-only] [--round-trips BLOCKS] [--pages DIR]\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  hop_through_thread = getenv("BARE_HOP") != nullptr;
  std::string data = options.data_dir + "/data", cache = options.data_dir + "/cache";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, kScheme, serve_page, &options.pages_dir, nullptr);
  // Secure like moraine's scheme, which WebKit then treats as it treats https.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), kScheme);

  std::string page = std::string(kScheme) + "://app/index.html";
  if (options.round_trips > 0) page += "?round-trips=" + std::to_string(options.round_trips);
  // The sizes of moraine's two windows, so that their backing stores weigh the same.
  WebKitWebView* main_view = open_window(context, nullptr, page, 1200, 800);
  // The second window stays hidden, as the capture bar does until it is called up.
  if (!options.main_only) open_window(context, main_view, std::string(kScheme) + "://app/second.html", 680, 150);
  gtk_main();
  g_object_unref(context);
  return 0;
}
