// The script the shell puts into the app's own pages (the top frame only)
// before the page's own scripts run:
// it defines window.__morBridge, the one object through which pages call
// commands and hear events. As a user script it is not governed by the page's
// script policy.
// A message's reply ({ok} | {error} below) comes back as the envelope's JSON
// text, which the script parses: an object handed across loses its members' order.
//
//   JSON calls    webkit.messageHandlers.mor.postMessage({cmd, args, frame}) -> {ok} | {error}
//   bytes in      POST moraine://app/__bytes/<cmd>, body = the bytes  -> JSON {ok} | {error}
//   bytes out     POST moraine://app/__call/<cmd>, body = JSON args   -> octet-stream, or JSON {error}
//   events        the shell calls window.__morDeliver(name, payload)
//   window        webkit.messageHandlers.morWindow.postMessage({op, value, frame}) -> {ok} | {error}
//                 ops: minimize, toggleMaximize, close, isMaximized, startDrag, setZoom; the capture
//                 window may only startDrag and ask isMaximized
//   frame         the view's secret token: every frame sees the message handlers, but only the
//                 bridge in the app's own top frame knows it, so the shell answers no other sender
#pragma once

#include <string>
#include <string_view>

namespace mor::app {

std::string bridge_script(std::string_view window_label, bool tutorial, std::string_view frame_token);

// The script text that delivers one event to a page.
std::string deliver_event_script(std::string_view event, std::string_view payload_json);

}  // namespace mor::app
