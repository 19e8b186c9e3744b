// The com.canonical.dbusmenu object at /MenuBar: a flat menu under the root
// item 0, its entries numbered 1, 2, ... in the order given.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/tray/gio_handles.h"
#include "app/platform/tray/tray.h"

namespace mor::app::tray_detail {

inline constexpr const char* kMenuPath = "/MenuBar";

class DbusMenu {
 public:
  // Registers the object on `bus`; `clicked` gets the entry's id after the
  // reply to the Event has gone out.
  static std::expected<std::unique_ptr<DbusMenu>, std::string> export_on(GDBusConnection* bus,
                                                                         std::vector<TrayMenuEntry> entries,
                                                                         std::function<void(std::string_view)> clicked);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

 private:
  DbusMenu(GDBusConnection* bus, std::vector<TrayMenuEntry> entries, std::function<void(std::string_view)> clicked);
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* args,
                      GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                          gpointer self);
  void answer(std::string_view method, GVariant* args, GDBusMethodInvocation* invocation);
  bool known(int id) const { return id >= 0 && static_cast<size_t>(id) <= entries_.size(); }
  GVariant* properties(int id, GVariant* wanted) const;  // a{sv}; `wanted` is an "as" or null for all
  GVariant* layout(int id, int depth, GVariant* wanted) const;
  void click(int id, std::string_view event);

  GObjectPtr<GDBusConnection> bus_;
  NodeInfoPtr node_;
  guint registration_ = 0;
  std::vector<TrayMenuEntry> entries_;
  std::function<void(std::string_view)> clicked_;
};

}  // namespace mor::app::tray_detail
