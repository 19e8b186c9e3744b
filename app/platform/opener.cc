/*
 * Opens files and URIs with the desktop's default program through GIO, and shows a file in its
 * folder where opening might run it. open_file checks the file, then picks between show_in_folder
 * and open_with_default. show_in_folder asks the file manager over D-Bus first and falls back to
 * opening the parent folder. Each call blocks its caller, and the file manager's reply is waited
 * for at most 1.5 seconds.
 */
#include "app/platform/opener.h"

#include <gio/gio.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/base/outside_text.h"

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

// GLib converts absolute paths only, so callers make the path absolute first. A failed conversion
// gives an empty string.
std::string file_uri(const std::filesystem::path& path) {
  std::unique_ptr<char, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

// Returns true only when the file manager answered the call; no session bus, no such service and a
// timeout all give false, which sends the caller to its fallback.
bool ask_file_manager(const std::string& uri) {
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, decltype(&g_object_unref)> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw),
                                                                  g_object_unref);
  ErrorPtr error(raw);
  if (!bus) return false;
  const char* uris[] = {uri.c_str(), nullptr};
  // GLib expects a null error on entry, and the earlier one now belongs to the smart pointer
  // above.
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

// Types whose default program may run the file rather than show it.
constexpr const char* kRunnableTypes[] = {
    "application/x-desktop",        "application/x-executable",   "application/x-pie-executable",
    "application/x-sharedlib",      "application/x-shellscript",  "application/x-msdownload",
    "application/x-ms-dos-executable", "application/vnd.microsoft.portable-executable", "application/vnd.appimage",
    "application/x-iso9660-appimage", "application/x-java-archive", "application/x-ms-shortcut",
};

}  // namespace

// Decides whether opening could execute the file, by its permission bits first and its content
// type second. A file that cannot be examined with stat counts as runnable.
bool runs_when_opened(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return true;
  // One execute bit for owner, group or others is enough, so a text file with mode 0755 is shown
  // in its folder and not opened.
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return true;
  std::unique_ptr<GFile, decltype(&g_object_unref)> gfile(g_file_new_for_path(file.c_str()), g_object_unref);
  std::unique_ptr<GFileInfo, decltype(&g_object_unref)> info(
      g_file_query_info(gfile.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr),
      g_object_unref);
  const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
  if (!type) return false;
  // g_content_type_is_a also accepts subtypes, so a more specific type derived from a listed one
  // matches too.
  for (const char* runnable : kRunnableTypes)
    if (g_content_type_is_a(type, runnable)) return true;
  return false;
}

std::expected<void, std::string> open_file(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::unexpected(std::string(std::strerror(errno)));
  // Folders, pipes and devices stop here. stat follows symbolic links, so a link to a regular file
  // passes.
  if (!S_ISREG(st.st_mode)) return std::unexpected("“" + named_value(file.string()) + "” is not a regular file");
  if (runs_when_opened(file)) return show_in_folder(file);
  return open_with_default(file_uri(std::filesystem::absolute(file)));
}

std::expected<void, std::string> open_with_default(const std::string& uri) {
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return {};
  ErrorPtr error(raw);
  // The fixed text covers a failure for which GIO set no error.
  return std::unexpected(error ? error->message : "no program opens it");
}

std::expected<void, std::string> show_in_folder(const std::filesystem::path& file) {
  std::filesystem::path absolute = std::filesystem::absolute(file);
  if (ask_file_manager(file_uri(absolute))) return {};
  // The fallback opens the folder without selecting the file: for /tmp/a/x.txt it opens /tmp/a.
  return open_with_default(file_uri(absolute.parent_path()));
}

}  // namespace mor::app
