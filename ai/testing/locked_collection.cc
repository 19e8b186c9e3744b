/*
 * Locks the default secret collection over the session bus for the life of an object. The
 * constructor resolves the alias to a path and keeps it, and the destructor unlocks that same
 * path, through a session it opens for the purpose. Failed calls are recorded as test failures,
 * not thrown.
 */
#include "ai/testing/locked_collection.h"

#include <gtest/gtest.h>

namespace mor::ai::testing {

namespace {

constexpr char kTestPassword[] = "moraine-test-password";  // the one with_test_keyring.sh unlocks with

GVariant* call_secrets(GDBusConnection* bus, const char* interface, const char* method, GVariant* args,
                       const char* reply_type) {
  // The call consumes the floating `args`. The caller owns the reply and must unref it; it is null
  // after a failure.
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", interface, method, args,
                                  G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  EXPECT_TRUE(reply) << method << ": " << (error ? error->message : "");
  g_clear_error(&error);
  return reply;
}

std::string default_collection(GDBusConnection* bus) {
  GVariant* reply =
      call_secrets(bus, "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), "(o)");
  const gchar* path = nullptr;
  // "&o" only borrows the path from the reply, so it is copied before the unref.
  g_variant_get(reply, "(&o)", &path);
  std::string out = path;
  g_variant_unref(reply);
  return out;
}

}  // namespace

LockedDefaultCollection::LockedDefaultCollection() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
  collection_ = default_collection(bus_);
  GVariantBuilder paths;
  g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
  g_variant_builder_add(&paths, "o", collection_.c_str());
  if (GVariant* reply =
          call_secrets(bus_, "org.freedesktop.Secret.Service", "Lock", g_variant_new("(ao)", &paths), "(aoo)"))
    g_variant_unref(reply);
}

LockedDefaultCollection::~LockedDefaultCollection() {
  GVariant* opened = call_secrets(bus_, "org.freedesktop.Secret.Service", "OpenSession",
                                  g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
  GVariant* output = nullptr;
  const gchar* session = nullptr;
  // `output` is a reference of our own, but `session` points into `opened`, which must live until
  // `master` has been built from it.
  g_variant_get(opened, "(v&o)", &output, &session);
  // The size leaves out the terminating zero byte, which would otherwise be sent as part of the
  // password.
  GVariant* password = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kTestPassword, sizeof kTestPassword - 1, 1);
  GVariant* none = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1);
  // "@" takes the finished values and their floating references, so `none` and `password` need no
  // unref.
  GVariant* master = g_variant_new("(o@ay@ays)", session, none, password, "text/plain");
  if (GVariant* reply =
          call_secrets(bus_, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                       g_variant_new("(o@(oayays))", collection_.c_str(), master), "()"))
    g_variant_unref(reply);
  g_variant_unref(output);
  g_variant_unref(opened);
  g_object_unref(bus_);
}

}  // namespace mor::ai::testing
