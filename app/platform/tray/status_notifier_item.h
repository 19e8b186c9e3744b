// The org.kde.StatusNotifierItem object at /StatusNotifierItem.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app/platform/tray/gio_handles.h"
#include "app/platform/tray/tray.h"

namespace mor::app::tray_detail {

inline constexpr const char* kItemPath = "/StatusNotifierItem";

// One exported object on the bus. Its lifetime is the registration's: export_on registers it and
// the destructor takes it off again.
class StatusNotifierItem {
 public:
  // Registers the object on `bus`; `activate` runs on each Activate call,
  // after the reply has gone out.
  static std::expected<std::unique_ptr<StatusNotifierItem>, std::string> export_on(GDBusConnection* bus,
                                                                                   const TraySetup& setup,
                                                                                   std::function<void()> activate);
  ~StatusNotifierItem();
  // GDBus holds this object's address as user data, so it can be neither copied nor moved.
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Each setter stores the text, then emits the matching change signal.
  void set_tooltip(std::string tooltip);
  void set_title(std::string title);

 private:
  StatusNotifierItem(GDBusConnection* bus, const TraySetup& setup, std::function<void()> activate);
  // GDBus calls these static functions; self is the StatusNotifierItem given at registration.
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                          gpointer self);
  // Returns a floating value, or null for an unknown name.
  GVariant* property(std::string_view name) const;
  void emit(const char* signal, GVariant* args);

  GObjectPtr<GDBusConnection> bus_;
  // The parsed XML, kept for as long as the object is registered.
  NodeInfoPtr node_;
  // 0 until registration succeeds, which tells the destructor whether there is anything to undo.
  guint registration_ = 0;
  std::string id_;
  std::string title_;
  std::string tooltip_;
  std::string icon_name_;
  std::vector<TrayPixmap> pixmaps_;
  // May be empty; on_call checks before running it.
  std::function<void()> activate_;
};

}  // namespace mor::app::tray_detail
