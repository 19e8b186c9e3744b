/*
 * Reads, writes and deletes text entries over D-Bus through libsecret's blocking calls. Each
 * operation takes a service reference, searches by service name and account, and acts on the item
 * paths found, which come back split into unlocked and locked. A match that is locked ends as a
 * refusal text instead of an unlock request. GLib results are owned by the unique_ptr aliases, and
 * failure_text turns most errors into one of the KeyStore texts. Between calls the store itself
 * keeps nothing but the service name.
 */
#include "ai/keys/secret_service_key_store.h"

// The path-level calls are the ones that search without unlocking and fetch
// one item's secret without a prompt; libsecret keeps them in its unstable API.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <fmt/format.h>
#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include "ai/keys/credential_schema.h"

namespace mor::ai {

namespace {

constexpr std::string_view kEntryLocked = "the keyring that holds it is locked";
constexpr std::string_view kDefaultLocked = "the default keyring is locked";

// Each deleter pairs a GLib type with the call that releases it. unique_ptr skips the deleter for
// null, which matters because g_object_unref and g_error_free do not accept null.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
// Frees the strings as well as the array, so a path taken from FoundItems is valid only while that
// FoundItems lives.
struct StrvFree {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
struct TextFree {
  void operator()(gchar* text) const { g_free(text); }
};
struct TableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using StrvPtr = std::unique_ptr<gchar*, StrvFree>;
using TextPtr = std::unique_ptr<gchar, TextFree>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// Collects the GError an out-parameter call leaves behind.
class ErrorSlot {
 public:
  // GLib wants the slot to be null when a call starts, so a slot used for a second call must have
  // been emptied by take() if the first one failed.
  GError** out() { return &raw_; }
  ErrorPtr take() { return ErrorPtr(std::exchange(raw_, nullptr)); }
  // Frees an error that nobody took, as in open_service, which answers with a fixed text.
  ~ErrorSlot() { g_clear_error(&raw_); }
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;

 private:
  GError* raw_ = nullptr;
};

bool matches(const GError* error, GQuark domain, int code) { return g_error_matches(error, domain, code); }

// The platform's words without the D-Bus error name in front.
std::string platform_text(const GError* error) {
  // Stripping edits the message in place, so it is done on a copy and the caller's error stays as
  // it was. "GDBus.Error:org.example.Failed: no space" becomes "no space".
  ErrorPtr copy(g_error_copy(error));
  g_dbus_error_strip_remote_error(copy.get());
  return copy->message ? copy->message : "";
}

// Sorts by domain and code together, because a code is unique only within its domain. A null
// error, from a call that failed without setting one, gives the general text.
std::string failure_text(const ErrorPtr& error) {
  if (!error) return std::string(kStoreFailed);
  const GError* e = error.get();
  if (matches(e, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) || matches(e, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
      matches(e, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
    return store_refused_text(platform_text(e));
  // With no owner for the bus name, or a closed connection, there is no store to talk to, so the
  // fixed text replaces the platform's words.
  if (matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) || matches(e, G_IO_ERROR, G_IO_ERROR_CLOSED))
    return std::string(kStoreNotOpened);
  return store_failed_text(platform_text(e));
}

// libsecret keeps one connected service per process and hands out references to it.
std::expected<ServicePtr, std::string> open_service() {
  ErrorSlot error;
  // OPEN_SESSION sets up the session that carries secrets before the service is handed out, so a
  // failure there surfaces here and not in the middle of an operation.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
  if (!service) return std::unexpected(std::string(kStoreNotOpened));
  return ServicePtr(service);
}

// The attributes of one entry; the table borrows the texts.
TablePtr entry_attributes(const std::string& service_name, const std::string& account) {
  // Without destroy functions the table frees neither keys nor values, so both strings must stay
  // alive and unchanged until it is gone.
  TablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service_name.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return table;
}

struct FoundItems {
  StrvPtr unlocked;
  StrvPtr locked;
  // The array ends in a null pointer, so a non-null first element means at least one path. A null
  // array counts as empty.
  bool any_unlocked() const { return unlocked && unlocked.get()[0]; }
  bool any_locked() const { return locked && locked.get()[0]; }
};

std::expected<FoundItems, std::string> find_items(SecretService* service, const std::string& service_name,
                                                  const std::string& account) {
  TablePtr attributes = entry_attributes(service_name, account);
  gchar** unlocked = nullptr;
  gchar** locked = nullptr;
  ErrorSlot error;
  bool ok = secret_service_search_for_dbus_paths_sync(service, credential_schema(), attributes.get(), nullptr,
                                                      &unlocked, &locked, error.out());
  // Wrapped before the result is checked, so that arrays are freed on the failure path too.
  FoundItems found{StrvPtr(unlocked), StrvPtr(locked)};
  if (!ok) return std::unexpected(failure_text(error.take()));
  return found;
}

// The default collection's path, when it is there and not locked.
std::expected<TextPtr, std::string> open_default_collection(SecretService* service) {
  ErrorSlot error;
  TextPtr path(secret_service_read_alias_dbus_path_sync(service, "default", nullptr, error.out()));
  // A null path can mean an error or an alias that is not set, so the error is looked at first.
  // The Secret Service uses "/" for an alias that points nowhere.
  if (auto failed = error.take()) return std::unexpected(failure_text(failed));
  if (!path || std::string_view(path.get()) == "/")
    return std::unexpected(store_failed_text("there is no default keyring"));
  // Loaded without its items, since only the collection's locked state is needed.
  CollectionPtr collection(
      secret_collection_new_for_dbus_path_sync(service, path.get(), SECRET_COLLECTION_NONE, nullptr, error.out()));
  if (!collection) return std::unexpected(failure_text(error.take()));
  if (secret_collection_get_locked(collection.get())) return std::unexpected(store_refused_text(kDefaultLocked));
  return path;
}

TablePtr item_properties(const std::string& service_name, const std::string& account) {
  // The keys are literals and are not freed. The values are unreferenced with the table, so each
  // one put in must bring a reference of its own.
  TablePtr properties(
      g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
  GVariantBuilder attributes;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&attributes, "{ss}", "service", service_name.c_str());
  g_variant_builder_add(&attributes, "{ss}", "account", account.c_str());
  // The path-level create call takes raw properties and no schema, so the schema name has to be
  // added as an attribute by hand.
  g_variant_builder_add(&attributes, "{ss}", "xdg:schema", kCredentialSchemaName);
  // The builder returns a floating variant; sinking it gives the table the reference it will later
  // drop.
  g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                      g_variant_ref_sink(g_variant_builder_end(&attributes)));
  // The label is for people browsing the keyring. Searches here go by attributes, so its wording
  // does not affect lookups.
  std::string label = fmt::format("Moraine: {}", account);
  g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                      g_variant_ref_sink(g_variant_new_string(label.c_str())));
  return properties;
}

}  // namespace

// Built once and alive for the whole process, so callers may keep the pointer. DONT_MATCH_NAME
// leaves the schema name out of searches: items match on service and account alone. The null entry
// ends the attribute list.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {kCredentialSchemaName,
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

std::expected<std::optional<SecretText>, std::string> SecretServiceKeyStore::get_credential(std::string_view account) {
  auto service = open_service();
  if (!service) return std::unexpected(std::move(service).error());
  const std::string name(account);
  auto found = find_items(service->get(), service_name_, name);
  if (!found) return std::unexpected(std::move(found).error());
  // An unlocked match is used even if a locked one exists as well. With only a locked match the
  // answer is a refusal, so that the caller does not take the entry for missing.
  if (!found->any_unlocked()) {
    if (found->any_locked()) return std::unexpected(store_refused_text(kEntryLocked));
    return std::nullopt;
  }
  ErrorSlot error;
  // If several unlocked items match, the first path is the one read.
  ValuePtr value(
      secret_service_get_secret_for_dbus_path_sync(service->get(), found->unlocked.get()[0], nullptr, error.out()));
  if (!value) return std::unexpected(failure_text(error.take()));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // With an explicit length, an embedded zero byte fails the check as well as malformed UTF-8. The
  // bytes belong to value, so SecretText copies them before value is released.
  if (!g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) return std::unexpected(std::string(kStoreNotText));
  return SecretText(std::string_view(bytes, length));
}

std::expected<void, std::string> SecretServiceKeyStore::set_credential(std::string_view account,
                                                                       const SecretText& text) {
  auto service = open_service();
  if (!service) return std::unexpected(std::move(service).error());
  const std::string name(account);
  auto found = find_items(service->get(), service_name_, name);
  if (!found) return std::unexpected(std::move(found).error());
  // One locked match stops the write, even beside an unlocked one. Replacing works within the
  // target collection, so writing past a locked match in another keyring would leave two items for
  // one entry.
  if (found->any_locked()) return std::unexpected(store_refused_text(kEntryLocked));
  auto collection = open_default_collection(service->get());
  if (!collection) return std::unexpected(std::move(collection).error());
  TablePtr properties = item_properties(service_name_, name);
  // The size is passed because a SecretText buffer has no terminating null. libsecret makes its
  // own copy, and the caller keeps the original.
  ValuePtr value(secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
  ErrorSlot error;
  TextPtr item(secret_service_create_item_dbus_path_sync(service->get(), collection->get(), properties.get(),
                                                         value.get(), SECRET_ITEM_CREATE_REPLACE, nullptr,
                                                         error.out()));
  if (!item) return std::unexpected(failure_text(error.take()));
  return {};
}

std::expected<bool, std::string> SecretServiceKeyStore::delete_credential(std::string_view account) {
  auto service = open_service();
  if (!service) return std::unexpected(std::move(service).error());
  auto found = find_items(service->get(), service_name_, std::string(account));
  if (!found) return std::unexpected(std::move(found).error());
  // Checked before the first deletion, so a mix of locked and unlocked matches removes nothing.
  if (found->any_locked()) return std::unexpected(store_refused_text(kEntryLocked));
  if (!found->any_unlocked()) return false;
  // Removes each unlocked match, since a leftover duplicate would turn up in the next read. A
  // failure ends the loop with the earlier items already gone; a repeated call searches afresh and
  // takes the rest.
  for (gchar** path = found->unlocked.get(); *path; ++path) {
    ErrorSlot error;
    if (!secret_service_delete_item_dbus_path_sync(service->get(), *path, nullptr, error.out()))
      return std::unexpected(failure_text(error.take()));
  }
  return true;
}

}  // namespace mor::ai
