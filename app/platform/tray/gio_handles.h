// Owning handles for the GLib objects the tray holds.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace mor::app::tray_detail {

// unique_ptr skips the deleter when it holds null, so no null reaches g_object_unref.
struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Drops one reference; wrapping a floating variant does not sink it.
struct GVariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Also frees the interface descriptions that the node owns, once the last reference goes.
struct NodeInfoUnref {
  void operator()(GDBusNodeInfo* n) const { g_dbus_node_info_unref(n); }
};
using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, NodeInfoUnref>;

}  // namespace mor::app::tray_detail
