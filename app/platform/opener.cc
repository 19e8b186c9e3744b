#include "app/platform/opener.h"

#include <gio/gio.h>

#include <memory>

namespace mor::app {

namespace {

// The file manager may be absent or hang; never wait long for it.
constexpr int kFileManagerTimeoutMs = 1500;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};

std::string file_uri(const std::filesystem::path& path) {
  std::unique_ptr<char, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

bool ask_file_manager(const std::string& uri) {
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, decltype(&g_object_unref)> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw),
                                                                  g_object_unref);
  ErrorPtr error(raw);
  if (!bus) return false;
  const char* uris[] = {uri.c_str(), nullptr};
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs,
      nullptr, &raw);
  ErrorPtr call_error(raw);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

std::expected<void, std::string> open_with_default(const std::string& uri) {
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return {};
  ErrorPtr error(raw);
  return std::unexpected(error ? error->message : "no program opens it");
}

std::expected<void, std::string> show_in_folder(const std::filesystem::path& file) {
  std::filesystem::path absolute = std::filesystem::absolute(file);
  if (ask_file_manager(file_uri(absolute))) return {};
  return open_with_default(file_uri(absolute.parent_path()));
}

}  // namespace mor::app
