/*
 * Builds the JavaScript text that ties the app's pages to the shell. One function fills a fixed
 * template with a window's values to make the bridge object; the other builds the short call that
 * hands one event to that page's listeners. The two meet in the name window.__morDeliver, which
 * the template defines and the event text calls.
 */
#include "app/shell/bridge_script.h"

#include <fmt/format.h>

#include "core/base/json.h"

namespace mor::app {

namespace {
// bridge_script fills in the three upper-case words as JavaScript literals. JSON replies, by
// message or by fetch, end in settle, so a caller gets the ok value or a rejection carrying the
// error. __morDeliver walks a copy of the listeners, so a callback may add or remove some while it
// runs, and one that throws does not stop the rest.
constexpr std::string_view kTemplate = R"js((() => {
  const listeners = new Map();
  // Proves to the shell that a message comes from this page's own bridge.
  const frame = FRAME_TOKEN;
  const settle = (reply) => ("error" in reply ? Promise.reject(reply.error) : reply.ok);
  const envelope = async (response) => settle(await response.json());
  // A message's answer comes as the envelope's JSON text: an object handed across loses its members' order.
  const envelopeText = (text) => settle(JSON.parse(text));
  const windowOp = (op, value) => window.webkit.messageHandlers.morWindow.postMessage({ op, value: value ?? null, frame }).then(envelopeText);
  const bridge = {
    window: WINDOW_LABEL,
    tutorial: TUTORIAL,
    invoke(cmd, args) {
      return window.webkit.messageHandlers.mor.postMessage({ cmd, args: args ?? {}, frame }).then(envelopeText);
    },
    invokeBytes(cmd, bytes) {
      return fetch("moraine://app/__bytes/" + encodeURIComponent(cmd), { method: "POST", body: bytes }).then(envelope);
    },
    async fetchBytes(cmd, args) {
      const response = await fetch("moraine://app/__call/" + encodeURIComponent(cmd), {
        method: "POST",
        body: JSON.stringify(args ?? {}),
      });
      if ((response.headers.get("Content-Type") || "").startsWith("application/json")) return envelope(response);
      return response.arrayBuffer();
    },
    shell: Object.freeze({
      minimize: () => windowOp("minimize"),
      toggleMaximize: () => windowOp("toggleMaximize"),
      close: () => windowOp("close"),
      isMaximized: () => windowOp("isMaximized"),
      startDrag: () => windowOp("startDrag"),
      setZoom: (factor) => windowOp("setZoom", factor),
      openFiles: () => windowOp("openFiles"),
      firstViewDrawn: () => windowOp("firstViewDrawn"),
    }),
    listen(event, cb) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(cb);
      return () => listeners.get(event)?.delete(cb);
    },
  };
  Object.defineProperty(window, "__morBridge", { value: Object.freeze(bridge) });
  Object.defineProperty(window, "__morDeliver", {
    value: (event, payload) => {
      for (const cb of [...(listeners.get(event) ?? [])]) {
        try { cb(payload); } catch (e) { console.error(e); }
      }
    },
  });
})();
)js";

// Searches from the start again after each change, so `to` must not contain `from`, or the loop
// would never end.
void replace(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos; (pos = s.find(from)) != std::string::npos;) s.replace(pos, from.size(), to);
}
}  // namespace

std::string bridge_script(std::string_view window_label, bool tutorial, std::string_view frame_token) {
  std::string script(kTemplate);
  replace(script, "FRAME_TOKEN", dump_compact(Json(std::string(frame_token))));
  replace(script, "WINDOW_LABEL", dump_compact(Json(std::string(window_label))));
  // Must run before the tutorial line is appended: the name __MOR_TUTORIAL__ contains the same
  // word and would be rewritten too.
  replace(script, "TUTORIAL", tutorial ? "true" : "false");
  // Read by the pages before anything else: a tutorial page must not start on the user's own page storage.
  if (tutorial) script += "Object.defineProperty(window, \"__MOR_TUTORIAL__\", { value: true });\n";
  return script;
}

// The event name is quoted here, but payload_json goes in as it stands and must already be valid
// JSON. On a page without the bridge the && makes the script do nothing.
std::string deliver_event_script(std::string_view event, std::string_view payload_json) {
  return fmt::format("window.__morDeliver && window.__morDeliver({}, {});", dump_compact(Json(std::string(event))),
                     payload_json);
}

}  // namespace mor::app
