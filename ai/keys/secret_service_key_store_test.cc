// Against a real Secret Service: run by testing/with_test_keyring.sh, which
// gives each test a private bus and a keyring daemon of its own.
#include "ai/keys/secret_service_key_store.h"

#include <gtest/gtest.h>

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <atomic>
#include <cstdlib>

#include "ai/keys/connection_key.h"
#include "ai/keys/credential_schema.h"
#include "ai/testing/locked_collection.h"

namespace mor::ai {
namespace {

using testing::LockedDefaultCollection;

// Differs from the other service name used below, so entries with the same account can exist side
// by side.
constexpr char kService[] = "app.moraine.desktop.test-00000000000000aa";

// How many items hold the entry, unlocked and locked.
std::pair<int, int> items_of(const char* service, const char* account) {
  // Asks libsecret directly instead of the store under test, so the counts show what the keyring
  // really holds. No error slots are passed; a failure shows as a null or false result.
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
  EXPECT_TRUE(secrets);
  GHashTable* attributes =
      secret_attributes_build(credential_schema(), "service", service, "account", account, nullptr);
  gchar** unlocked = nullptr;
  gchar** locked = nullptr;
  EXPECT_TRUE(secret_service_search_for_dbus_paths_sync(secrets, credential_schema(), attributes, nullptr, &unlocked,
                                                        &locked, nullptr));
  // A null array counts as zero. One open entry gives {1, 0}, and the same entry in a locked
  // collection gives {0, 1}.
  std::pair<int, int> counts{unlocked ? static_cast<int>(g_strv_length(unlocked)) : 0,
                             locked ? static_cast<int>(g_strv_length(locked)) : 0};
  g_strfreev(unlocked);
  g_strfreev(locked);
  g_hash_table_unref(attributes);
  g_object_unref(secrets);
  return counts;
}

// Takes the keyring's prompter name on the test bus: a prompt the daemon
// starts then comes here, is counted, and fails.
class PromptWatch {
 public:
  PromptWatch() {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    EXPECT_TRUE(bus_);
    // The filter is installed before the name is requested, so a prompter call cannot arrive
    // uncounted.
    filter_ = g_dbus_connection_add_filter(bus_, &PromptWatch::on_message, this, nullptr);
    // The call waits for the bus to answer, so the request has been handled before the test goes
    // on.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.gnome.keyring.SystemPrompter", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    EXPECT_TRUE(reply);
    if (reply) g_variant_unref(reply);
  }
  ~PromptWatch() {
    // The filter holds a raw pointer to this object, so it is removed while the connection is
    // still referenced.
    g_dbus_connection_remove_filter(bus_, filter_);
    g_object_unref(bus_);
  }
  // A copy would remove the same filter a second time and drop a bus reference it never took.
  PromptWatch(const PromptWatch&) = delete;
  PromptWatch& operator=(const PromptWatch&) = delete;

  int prompts() const { return prompts_.load(); }

 private:
  // GDBus runs filters on its worker thread, which is why the counter is atomic. A filter sees
  // traffic in both directions, so direction and message type are tested, and the interface may be
  // null.
  static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self) {
    const char* interface = g_dbus_message_get_interface(message);
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL && interface &&
        std::string_view(interface).starts_with("org.gnome.keyring.internal.Prompter"))
      static_cast<PromptWatch*>(self)->prompts_.fetch_add(1);
    // A filter owns the message it is given and passes it on by returning it. No object is
    // exported here to answer, so GDBus replies with an error and the prompt fails.
    return message;
  }

  GDBusConnection* bus_ = nullptr;
  guint filter_ = 0;
  std::atomic<int> prompts_{0};
};

TEST(SecretServiceKeyStore, StoresReplacesReadsAndDeletesTwice) {
  SecretServiceKeyStore store(kService);
  // Compares with a successful empty result, so a failure text would not pass as "no such entry".
  EXPECT_EQ(store.get_credential("ai.c1"), std::nullopt);
  ASSERT_TRUE(store.set_credential("ai.c1", SecretText("first")));
  auto first = store.get_credential("ai.c1");
  // The first operand says that the call succeeded, the second that an entry was there.
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->view(), "first");
  ASSERT_TRUE(store.set_credential("ai.c1", SecretText("second")));
  auto second = store.get_credential("ai.c1");
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->view(), "second");
  // Reading alone would not reveal a duplicate, because get_credential looks at one item; the
  // count does.
  EXPECT_EQ(items_of(kService, "ai.c1"), std::make_pair(1, 0)) << "replaced, not added";
  EXPECT_EQ(store.delete_credential("ai.c1"), true);
  // Deleting an entry that is already gone is a success that answers false, not a failure.
  EXPECT_EQ(store.delete_credential("ai.c1"), false);
  EXPECT_EQ(store.get_credential("ai.c1"), std::nullopt);
}

// The default data folder's store and a chosen folder's, each with a
// connection of the same id: saving, loading and removing one leaves the other.
TEST(SecretServiceKeyStore, TwoDataRootsKeepTheSameConnectionsKeysApart) {
  SecretServiceKeyStore user_folder("app.moraine.desktop");
  SecretServiceKeyStore test_folder(kService);
  std::mutex lock;
  AiDeviceSettings settings;
  settings.connections = {
      {"same", "openai_compatible", "Box", "https://api.example.com/v1", "", "", std::nullopt, std::nullopt}};
  const GuardedAiSettings guarded{lock, settings};
  // The connection id is the same in both stores, so key_account gives "ai.same" for each and the
  // service name alone tells the entries apart.
  ASSERT_TRUE(save_connection_key(guarded, std::nullopt, user_folder, "same", SecretText("key-of-the-user"), false));
  ASSERT_TRUE(save_connection_key(guarded, std::nullopt, test_folder, "same", SecretText("key-of-the-test"), false));
  auto to = resolve_destination(settings.connections[0], std::nullopt);
  ASSERT_TRUE(to);
  // Both keys are read after both saves, so a second save that overwrote the first would show up
  // as a wrong key.
  auto users = load_connection_key(user_folder, true, *to);
  auto tests = load_connection_key(test_folder, true, *to);
  ASSERT_TRUE(users && *users);
  ASSERT_TRUE(tests && *tests);
  EXPECT_EQ((*users)->text(), "key-of-the-user");
  EXPECT_EQ((*tests)->text(), "key-of-the-test");
  EXPECT_EQ(delete_connection_key(test_folder, "same"), true);
  // The store's empty answer arrives at this level as a missing-key error.
  EXPECT_EQ(load_connection_key(test_folder, true, *to), std::unexpected(KeyError::missing()));
  auto still = load_connection_key(user_folder, true, *to);
  ASSERT_TRUE(still && *still);
  EXPECT_EQ((*still)->text(), "key-of-the-user");
}

TEST(SecretServiceKeyStore, ALockedCollectionIsRefusedAccessWithoutAPrompt) {
  SecretServiceKeyStore store(kService);
  // Stored while the collection is open, so that there is a locked match for the calls below.
  ASSERT_TRUE(store.set_credential("ai.c1", SecretText("kept")));
  // Declared before the lock, so the watch is already in place when the collection is locked and
  // is destroyed after it.
  PromptWatch watch;
  LockedDefaultCollection locked;
  const std::string refused = "the credential store refused access: the keyring that holds it is locked";
  EXPECT_EQ(store.get_credential("ai.c1"), std::unexpected(refused));
  EXPECT_EQ(store.set_credential("ai.c1", SecretText("new")), std::unexpected(refused));
  EXPECT_EQ(store.delete_credential("ai.c1"), std::unexpected(refused));
  // This account has no item, so the search finds no locked match. The write gets as far as the
  // default collection and is refused there, with the other text.
  EXPECT_EQ(store.set_credential("ai.other", SecretText("new")),
            std::unexpected(std::string("the credential store refused access: the default keyring is locked")));
  // A read never looks at the default collection's state: with no match at all it answers "no
  // entry", even while the collection is locked.
  EXPECT_EQ(store.get_credential("ai.other"), std::nullopt);
  EXPECT_EQ(watch.prompts(), 0);
  EXPECT_EQ(items_of(kService, "ai.c1"), std::make_pair(0, 1)) << "the entry is still there";

  // The watch does see a prompt: libsecret's own lookup asks to unlock.
  gchar* looked_up = secret_password_lookup_sync(credential_schema(), nullptr, nullptr, "service", kService, "account",
                                                 "ai.c1", nullptr);
  // The prompt fails, so the lookup brings back nothing; secret_password_free accepts null.
  EXPECT_EQ(looked_up, nullptr);
  secret_password_free(looked_up);
  EXPECT_GT(watch.prompts(), 0);
}

TEST(SecretServiceKeyStore, TheCollectionIsOpenAgainAfterTheLockedCase) {
  SecretServiceKeyStore store(kService);
  ASSERT_TRUE(store.set_credential("ai.c1", SecretText("kept")));
  { LockedDefaultCollection locked; }
  // value() throws when the read was refused, so a collection that stayed locked fails the test
  // here.
  EXPECT_EQ(store.get_credential("ai.c1").value()->view(), "kept");
}

TEST(SecretServiceKeyStore, AnEntryThatIsNotTextIsSaidToBeSo) {
  SecretServiceKeyStore store(kService);
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
  ASSERT_TRUE(secrets);
  // The byte 0xff cannot occur in UTF-8, so validation fails at the first byte. The content type
  // plays no part, as get_credential does not look at it.
  SecretValue* bytes = secret_value_new("\xff\xfe", 2, "application/octet-stream");
  GHashTable* attributes =
      secret_attributes_build(credential_schema(), "service", kService, "account", "ai.bin", nullptr);
  EXPECT_TRUE(secret_service_store_sync(secrets, credential_schema(), attributes, SECRET_COLLECTION_DEFAULT, "binary",
                                        bytes, nullptr, nullptr));
  g_hash_table_unref(attributes);
  secret_value_unref(bytes);
  g_object_unref(secrets);
  // The answer is a failure and not nullopt, because the entry exists and only its content is
  // unusable.
  EXPECT_EQ(store.get_credential("ai.bin"), std::unexpected(std::string(kStoreNotText)));
}

TEST(SecretServiceKeyStoreDeathTest, WithoutABusTheStoreCannotBeOpened) {
  // This style runs the test binary again for the child. GDBus shares one session connection per
  // process, so an address changed after connecting would have no effect. The child exits with 0
  // only if all three operations answered kStoreNotOpened.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so that nothing has reached the bus before the address is changed.
  EXPECT_EXIT(
      {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the death test's own process, before anything reads the environment
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/moraine-test-bus", 1);
        SecretServiceKeyStore store(kService);
        bool all = store.get_credential("ai.c1") == std::unexpected(std::string(kStoreNotOpened)) &&
                   store.set_credential("ai.c1", SecretText("k")) == std::unexpected(std::string(kStoreNotOpened)) &&
                   store.delete_credential("ai.c1") == std::unexpected(std::string(kStoreNotOpened));
        std::_Exit(all ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mor::ai
