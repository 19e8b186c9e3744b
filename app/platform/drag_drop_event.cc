/*
 * Builds the JSON payload of a drag event and turns dropped URIs into file names through GLib.
 */
#include "app/platform/drag_drop_event.h"

#include <glib.h>

#include "core/base/json.h"

namespace mor::app {

std::string drag_drop_payload(std::string_view type, std::optional<DropPoint> position,
                              const std::vector<std::string>* paths) {
  OrderedJson j = OrderedJson::object();
  j["type"] = type;
  // A null pointer leaves the key out, while an empty vector still writes an empty array.
  if (paths) j["paths"] = *paths;
  if (position) {
    OrderedJson p = OrderedJson::object();
    p["x"] = position->x;
    p["y"] = position->y;
    j["position"] = std::move(p);
  }
  return dump_compact(j);
}

std::vector<std::string> local_paths_of(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const std::string& uri : uris) {
    // Null means GLib could not turn the URI into a local file name, so the result can be shorter
    // than the input.
    if (gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  return paths;
}

}  // namespace mor::app
