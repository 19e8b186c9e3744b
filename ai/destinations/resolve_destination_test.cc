/*
 * Checks the path from a saved connection to the destination its requests use. The tests go from
 * the inside out: the provider catalog, the choice of address, the refusals, the confirmation
 * rule, and last the lookup by id that ends in the same resolving steps. Most are tables of cases
 * run in one loop, with the case's description in each failure message. Errors are compared whole,
 * code and text, where the wording matters to the user.
 */
#include "ai/destinations/resolve_destination.h"

#include <gtest/gtest.h>

#include "ai/destinations/provider_info.h"

namespace mor::ai {
namespace {

// Fills the fields by position, so a reordered Connection would shift these values. The id "c1"
// and the name "Studio box" are fixed, and later tests look for both. Leaving out the last
// argument means no address was confirmed.
Connection connection(std::string kind, std::string address, std::string confirmed = "") {
  return {"c1", std::move(kind), "Studio box", std::move(address), std::move(confirmed),
          "",   std::nullopt,    std::nullopt};
}

// Compares the whole list, so adding, removing or reordering a provider fails here.
TEST(ProviderCatalog, FourKindsInOrderAndNothingElse) {
  std::vector<std::string_view> ids;
  for (const ProviderInfo& info : provider_catalog()) ids.push_back(info.id);
  EXPECT_EQ(ids, (std::vector<std::string_view>{"anthropic", "openai", "lm_studio", "openai_compatible"}));
  EXPECT_TRUE(find_provider_info("lm_studio"));
  // Near misses show that the lookup neither folds case nor trims: "Anthropic" and " openai" are
  // refused just like an unknown kind.
  for (std::string_view kind : {"Anthropic", " openai", "ollama", ""}) {
    auto got = find_provider_info(kind);
    ASSERT_FALSE(got) << kind;
    EXPECT_EQ(got.error(), (CommandError{"ai_provider_unsupported",
                                         "this version cannot send to the provider '" + std::string(kind) + "'"}));
  }
}

TEST(ResolveDestination, WhichAddressIsUsed) {
  struct Case {
    const char* what;
    Connection connection;
    AddressOverride override_address;
    std::string address;
  };
  // Where an override is given, it differs from the stored address, so taking the wrong source
  // fails the row. The providers with a fixed address must drop the stored one, while lm_studio
  // must keep its own and drop the override.
  const Case cases[] = {
      {"anthropic ignores its stored address", connection("anthropic", "http://localhost:9"), std::nullopt,
       "https://api.anthropic.com"},
      {"anthropic takes the override", connection("anthropic", "http://localhost:9"), "http://127.0.0.1:4010",
       "http://127.0.0.1:4010"},
      {"openai takes the override", connection("openai", ""), "http://127.0.0.1:4010", "http://127.0.0.1:4010"},
      {"an editable provider keeps its own", connection("lm_studio", "http://localhost:1234/v1"),
       "http://127.0.0.1:4010", "http://localhost:1234/v1"},
  };
  for (const Case& c : cases) {
    auto got = resolve_destination(c.connection, c.override_address);
    // Asserts rather than expects, because the lines below dereference the result. The streamed
    // error is read only when the check fails, which is when there is one.
    ASSERT_TRUE(got) << c.what << ": " << got.error().message;
    EXPECT_EQ(got->address, c.address) << c.what;
    EXPECT_EQ(got->provider, c.connection.kind) << c.what;
  }
}

TEST(ResolveDestination, Refusals) {
  struct Case {
    const char* what;
    Connection connection;
    CommandError error;
  };
  // One row for each step that can refuse. The first has a well-formed https address, so only its
  // kind can be at fault; the last has a known kind and an address, so the refusal comes from
  // building the destination.
  const Case cases[] = {
      {"a kind from another version",
       connection("future_kind", "https://x.example"),
       {"ai_provider_unsupported", "this version cannot send to the provider 'future_kind'"}},
      {"an empty address",
       connection("openai_compatible", ""),
       {"ai_connection_invalid", "enter the server's address for the connection \u201cStudio box\u201d in Settings"}},
      {"a refused address",
       connection("openai_compatible", "http://studio-box.lan"),
       {"invalid",
        "invalid input: a remote address must use https: plain http is only for this computer or your "
        "local network"}},
  };
  for (const Case& c : cases) {
    auto got = resolve_destination(c.connection, std::nullopt);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), c.error) << c.what;
  }
}

TEST(ResolveConfirmedDestination, PlainHttpToTheLocalNetworkNeedsTheSameAddressConfirmed) {
  // The question names the endpoint, without the path. The /v1 and /v2 rows share that endpoint,
  // so this one error fits every refused row.
  const CommandError ask = needs_confirmation_error("http://192.168.1.20:1234");
  EXPECT_EQ(ask.code, "ai_connection_needs_confirmation");
  EXPECT_EQ(ask.message,
            "http://192.168.1.20:1234 is another device on your network and the connection is not encrypted: your "
            "notes, and any key, could be read on the way. Confirm that to use it.");
  struct Case {
    const char* what;
    Connection connection;
    bool usable;
  };
  // Confirmation compares the full address, path included: /v1 confirmed does not cover /v2 on the
  // same host and port. The last two rows have nothing confirmed and still pass, one for its
  // https, one for staying on this computer.
  const Case cases[] = {
      {"not confirmed", connection("lm_studio", "http://192.168.1.20:1234/v1"), false},
      {"confirmed", connection("lm_studio", "http://192.168.1.20:1234/v1", "http://192.168.1.20:1234/v1"), true},
      {"confirmed for another path",
       connection("lm_studio", "http://192.168.1.20:1234/v2", "http://192.168.1.20:1234/v1"), false},
      {"over https", connection("lm_studio", "https://192.168.1.20/v1"), true},
      {"this computer over http", connection("lm_studio", "http://localhost:1234/v1"), true},
  };
  for (const Case& c : cases) {
    auto got = resolve_confirmed_destination(c.connection, std::nullopt);
    EXPECT_EQ(got.has_value(), c.usable) << c.what;
    if (!got) {
      EXPECT_EQ(got.error(), ask) << c.what;
    }
    // Every row resolves without the confirmation rule, so a refusal above can come from that rule
    // alone.
    EXPECT_TRUE(resolve_destination(c.connection, std::nullopt)) << c.what;
  }
}

TEST(FindConnectionDestination, LooksTheIdUpExactlyThenResolves) {
  std::mutex lock;
  AiDeviceSettings settings;
  settings.connections = {connection("lm_studio", "http://localhost:1234/v1"),
                          connection("lm_studio", "http://192.168.1.20:1234/v1")};
  // The helper gives both connections the id "c1"; without this change the second could not be
  // found by its own id.
  settings.connections[1].id = "c2";
  GuardedAiSettings guarded{lock, settings};
  auto found = find_connection_destination(guarded, std::nullopt, "c1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->endpoint, "http://localhost:1234");
  auto unconfirmed = find_connection_destination(guarded, std::nullopt, "c2");
  ASSERT_FALSE(unconfirmed);
  EXPECT_EQ(unconfirmed.error().code, "ai_connection_needs_confirmation");
  // Ids match exactly: another case or a leading space is as unknown as an id that was never
  // saved.
  for (std::string_view id : {"C1", " c1", "c3"}) {
    auto got = find_connection_destination(guarded, std::nullopt, id);
    ASSERT_FALSE(got) << id;
    EXPECT_EQ(got.error(), (CommandError{"ai_connection_unknown", "that connection is not set up on this computer"}));
  }
}

}  // namespace
}  // namespace mor::ai
