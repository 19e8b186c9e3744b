/*
 * Exercises loading, saving and deleting a connection's key against an in-memory store. The load
 * tests put ready-made records into the store and look at the key or error that comes back; the
 * save tests share a fixture with four connections and look at what was written. Records are built
 * with stored_key_text, the function that saving uses, so expectations follow its format. Error
 * texts are compared as well as kinds, since they are what a failed command reports.
 */
#include "ai/keys/connection_key.h"

#include <gtest/gtest.h>

#include "ai/destinations/build_destination.h"
#include "ai/keys/stored_key.h"
#include "ai/testing/memory_key_store.h"

namespace mor::ai {
namespace {

using testing::MemoryKeyStore;

// The id is fixed as c1, which is why the load tests put their entries under "ai.c1".
Destination destination(std::string_view address) {
  auto built = build_destination("c1", "openai_compatible", address);
  EXPECT_TRUE(built) << address;
  return *built;
}

// Copies the record into a plain string, so that it can be put into the store and compared with an
// entry.
std::string record(std::string_view origin, std::string_view key, bool unencrypted) {
  return std::string(stored_key_text(origin, key, unencrypted).view());
}

// What load_connection_key answers for each kind of saved entry, for a
// provider that needs a key and for one that does not.
TEST(LoadConnectionKey, TheMatrix) {
  const Destination remote = destination("https://api.example.com/v1");
  const Destination lan = destination("http://192.168.1.20:1234/v1");
  // Serves both as the failure given to the store and as the expected error text, so the row
  // checks that the text arrives unchanged.
  const std::string store_text = "the credential store refused access: the keyring that holds it is locked";
  struct Row {
    const char* what;
    Destination to;
    std::optional<std::string> entry;  // none: no entry
    bool store_fails;
    std::optional<KeyError> needing;   // none: the key "k-1"
    std::optional<KeyError> optional;  // for a provider without a key; none with `sends` false: no key
    // Read only when the key is optional and no error is expected: it then tells "the key is sent"
    // (true) from "the request goes without one" (false), both of which leave `optional` empty.
    bool sends_without_need;
  };
  // The v 2 row and the row with a space in the key name the right origin, so it is the version or
  // the key itself that makes them Damaged, not a changed address.
  const Row rows[] = {
      {"a good key", remote, record("https://api.example.com", "k-1", false), false, std::nullopt, std::nullopt, true},
      {"no entry", remote, std::nullopt, false, KeyError::missing(), std::nullopt, false},
      {"the store fails", remote, std::nullopt, true, KeyError::store(store_text), std::nullopt, false},
      {"another origin", remote, record("https://old.example.com", "k-1", false), false,
       KeyError::other_address("https://old.example.com", "https://api.example.com"),
       KeyError::other_address("https://old.example.com", "https://api.example.com"), false},
      {"plain http to the network, not agreed", lan, record("http://192.168.1.20:1234", "k-1", false), false,
       KeyError::needs_confirmation("http://192.168.1.20:1234"),
       KeyError::needs_confirmation("http://192.168.1.20:1234"), false},
      {"plain http to the network, agreed", lan, record("http://192.168.1.20:1234", "k-1", true), false, std::nullopt,
       std::nullopt, true},
      {"not a record", remote, "k-1", false, KeyError::damaged(), KeyError::damaged(), false},
      {"a record with v 2", remote,
       R"({"v":2,"origin":"https://api.example.com","key":"k-1","unencrypted_network":false})", false,
       KeyError::damaged(), KeyError::damaged(), false},
      {"a saved key with a space", remote, record("https://api.example.com", "k 1", false), false, KeyError::damaged(),
       KeyError::damaged(), false},
  };
  for (const Row& row : rows) {
    for (bool needs_key : {true, false}) {
      // A fresh store for each run keeps one row's entry or failure from reaching the next.
      MemoryKeyStore store;
      if (row.entry) store.put("ai.c1", *row.entry);
      if (row.store_fails) store.fail_with(store_text);
      auto got = load_connection_key(store, needs_key, row.to);
      const std::optional<KeyError>& expected = needs_key ? row.needing : row.optional;
      // For a provider that needs a key, no expected error means that a key must come back; "no
      // entry", for instance, expects Missing when needed and an empty optional when not.
      const bool sends = needs_key ? !row.needing : row.sends_without_need;
      if (expected) {
        ASSERT_FALSE(got) << row.what << (needs_key ? " (needed)" : " (optional)");
        EXPECT_EQ(got.error(), *expected) << row.what << (needs_key ? " (needed)" : " (optional)");
      } else {
        ASSERT_TRUE(got) << row.what << ": " << got.error().text();
        // There are two layers: `got` says whether loading succeeded, and the optional inside it
        // whether there is a key to send.
        ASSERT_EQ(got->has_value(), sends) << row.what << (needs_key ? " (needed)" : " (optional)");
        if (sends) {
          EXPECT_EQ((*got)->text(), "k-1") << row.what;
        }
      }
    }
  }
}

// The record holds scheme, host and port but no path, so /other/path still matches. In the second
// load only the port differs, 4321 instead of 1234, and that is enough to refuse the key. Both
// loads pass needs_key as false, which does not soften the mismatch.
TEST(LoadConnectionKey, APathChangeKeepsTheKeyAndAHostChangeDoesNot) {
  MemoryKeyStore store;
  store.put("ai.c1", record("http://localhost:1234", "k-1", false));
  auto same = load_connection_key(store, false, destination("http://localhost:1234/other/path"));
  ASSERT_TRUE(same && *same);
  auto moved = load_connection_key(store, false, destination("http://localhost:4321/v1"));
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().text(),
            "the saved key was entered for http://localhost:1234, not http://localhost:4321: enter it again to use it "
            "there");
}

class SaveConnectionKey : public ::testing::Test {
 protected:
  SaveConnectionKey() {
    // "lan" repeats its address in the field after it and gets as far as the question about the
    // key; "lan-new" leaves that field empty and is stopped earlier, at the connection's own
    // confirmation. "lan-tls" is on the local network too, but over https.
    settings_.connections = {
        {"remote", "openai_compatible", "Remote", "https://api.example.com/v1", "", "", std::nullopt, std::nullopt},
        {"lan", "lm_studio", "Box", "http://192.168.1.20:1234/v1", "http://192.168.1.20:1234/v1", "", std::nullopt,
         std::nullopt},
        {"lan-tls", "lm_studio", "Box", "https://192.168.1.20/v1", "", "", std::nullopt, std::nullopt},
        {"lan-new", "lm_studio", "Box", "http://192.168.1.21:1234/v1", "", "", std::nullopt, std::nullopt},
    };
  }
  // Passes no address override, so the address in settings_ is the one used. `confirm` is the
  // agreement about the key, not the one about the connection.
  std::expected<void, CommandError> save(std::string_view id, std::string_view typed, bool confirm = false) {
    return save_connection_key(GuardedAiSettings{lock_, settings_}, std::nullopt, store_, id, SecretText(typed),
                               confirm);
  }

  std::mutex lock_;
  AiDeviceSettings settings_;
  MemoryKeyStore store_;
};

// Each expected origin is the configured address without its /v1 path.
TEST_F(SaveConnectionKey, WritesTheTrimmedKeyBoundToTheEndpoint) {
  ASSERT_TRUE(save("remote", "  k-1  "));
  EXPECT_EQ(store_.entry("ai.remote"), record("https://api.example.com", "k-1", false));
  // Saved without confirming: https needs no agreement even on the local network, and the record
  // says false.
  ASSERT_TRUE(save("lan-tls", "k-2"));
  EXPECT_EQ(store_.entry("ai.lan-tls"), record("https://192.168.1.20", "k-2", false));
  ASSERT_TRUE(save("lan", "k-3", true));
  EXPECT_EQ(store_.entry("ai.lan"), record("http://192.168.1.20:1234", "k-3", true));
}

TEST_F(SaveConnectionKey, RefusalsWriteNothing) {
  // An entry that a refused save must leave as it was. Placing it with put does not count as a
  // write, which the check for 0 writes at the end relies on.
  store_.put("ai.remote", "before");
  struct Case {
    const char* what;
    std::string id;
    std::string typed;
    bool confirm;
    CommandError error;
  };
  // Exactly 1000 bytes, so check_key_text accepts the key and the refusal comes from the record's
  // length, where each backslash takes two units.
  const std::string backslashes(1000, '\\');
  // The rows also fix the order of the checks. "a b" for an unknown connection reports the key,
  // not the connection; "lan-new" is refused although `confirm` is true, because that flag does
  // not confirm the connection's address.
  const Case cases[] = {
      {"a bad key before an unknown connection",
       "nobody",
       "a b",
       false,
       {"ai_key_invalid", "a key has no spaces or special characters"}},
      {"an unknown connection",
       "nobody",
       "k",
       false,
       {"ai_connection_unknown", "that connection is not set up on this computer"}},
      {"an unconfirmed address first",
       "lan-new",
       "k",
       true,
       {"ai_connection_needs_confirmation", needs_confirmation_error("http://192.168.1.21:1234").message}},
      {"the key's own agreement",
       "lan",
       "k",
       false,
       {"ai_key_needs_confirmation", KeyError::needs_confirmation("http://192.168.1.20:1234").text()}},
      {"a record too long for the store",
       "remote",
       backslashes,
       false,
       {"ai_key_invalid", "this key is too long for the system's credential store"}},
  };
  for (const Case& c : cases) {
    auto got = save(c.id, c.typed, c.confirm);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), c.error) << c.what;
  }
  // Checked once after the loop, as the cases share one store and a single write by any of them
  // would show here.
  EXPECT_EQ(store_.writes(), 0u);
  EXPECT_EQ(store_.entry("ai.remote"), "before");
}

TEST_F(SaveConnectionKey, TheLongestRecordThatFitsIsWritten) {
  // The record is 79 units around the key, and a quote is written as two: a
  // key of 201 quotes and 799 letters makes 1280.
  const std::string fits = std::string(201, '"') + std::string(799, 'k');
  EXPECT_TRUE(save("remote", fits));
  // Swapping one letter for a quote keeps the key at 1000 bytes but adds a unit to the record: 79
  // + 404 + 798 = 1281, one over the limit.
  const std::string over = std::string(202, '"') + std::string(798, 'k');
  auto refused = save("remote", over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "this key is too long for the system's credential store");
}

// The store's message reaches the caller word for word, with only the code ai_key_store added.
TEST_F(SaveConnectionKey, AStoreFailureIsTheStoresText) {
  store_.fail_with("the credential store failed: no luck");
  auto got = save("remote", "k");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), (CommandError{"ai_key_store", "the credential store failed: no luck"}));
}

TEST(DeleteConnectionKey, AMissingEntryIsNoError) {
  MemoryKeyStore store;
  store.put("ai.c1", "x");
  // The spaces around the id do not matter: " c1 " finds the entry put under "ai.c1". This call
  // removes it, so the next one answers false.
  EXPECT_EQ(delete_connection_key(store, " c1 "), true);
  EXPECT_EQ(delete_connection_key(store, "c1"), false);
  store.fail_with("the credential store failed");
  // A failing store is an error, kept apart from the false that means nothing was there.
  EXPECT_EQ(delete_connection_key(store, "c1"), std::unexpected(KeyError::store("the credential store failed")));
}

}  // namespace
}  // namespace mor::ai
