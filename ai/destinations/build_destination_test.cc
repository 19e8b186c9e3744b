/*
 * Pins down which addresses build_destination accepts, how it rewrites them, and the exact text of
 * each refusal. One table compares whole Destination values, the other the error's kind and text.
 * No network is needed, since hosts are judged from their text.
 */
#include "ai/destinations/build_destination.h"

#include <gtest/gtest.h>

namespace mor::ai {
namespace {

// One input with the results expected from it; the id and provider are the same for all rows and
// stand in the loop.
struct Accepted {
  std::string given;
  // Keeps the path but no trailing slash.
  std::string address;
  // Scheme, host and any port that is not the default, without the path.
  std::string endpoint;
  Reach reach;
};

TEST(BuildDestination, AcceptedAddressesAreNormalisedAndPlaced) {
  const Accepted cases[] = {
      {"http://LocalHost:1234/v1/", "http://localhost:1234/v1", "http://localhost:1234", Reach::ThisComputer},
      {"  https://api.example.com:443/v1  ", "https://api.example.com/v1", "https://api.example.com", Reach::Remote},
      {"https://api.example.com:8443", "https://api.example.com:8443", "https://api.example.com:8443", Reach::Remote},
      {"http://192.168.1.20:1234/v1", "http://192.168.1.20:1234/v1", "http://192.168.1.20:1234", Reach::LocalNetwork},
      {"https://192.168.1.20/v1", "https://192.168.1.20/v1", "https://192.168.1.20", Reach::LocalNetwork},
      {"https://studio-box.lan/v1", "https://studio-box.lan/v1", "https://studio-box.lan", Reach::Remote},
      {"http://127.1:8080", "http://127.0.0.1:8080", "http://127.0.0.1:8080", Reach::ThisComputer},
      {"http://[::1]:8080/v1", "http://[::1]:8080/v1", "http://[::1]:8080", Reach::ThisComputer},
      {"http://[::ffff:10.0.0.5]/", "http://[::ffff:a00:5]", "http://[::ffff:a00:5]", Reach::LocalNetwork},
      {"https://240.0.0.1", "https://240.0.0.1", "https://240.0.0.1", Reach::Remote},
      {"http://localhost:80/", "http://localhost", "http://localhost", Reach::ThisComputer},
      {"http://0x7f000001:1234/a/./b/../c//", "http://127.0.0.1:1234/a/c", "http://127.0.0.1:1234",
       Reach::ThisComputer},
      {"https://B\u00dcCHER.example/v1", "https://xn--bcher-kva.example/v1", "https://xn--bcher-kva.example",
       Reach::Remote},
      {"http://10.1.2.3:1234", "http://10.1.2.3:1234", "http://10.1.2.3:1234", Reach::LocalNetwork},
      {"http://[fe80::1]:1234", "http://[fe80::1]:1234", "http://[fe80::1]:1234", Reach::LocalNetwork},
      {"http://@localhost:1234", "http://localhost:1234", "http://localhost:1234", Reach::ThisComputer},
  };
  for (const Accepted& c : cases) {
    // The spaces around the id are deliberate: the expected value is "conn-1", so trimming is
    // tested in each row.
    auto got = build_destination(" conn-1 ", "lm_studio", c.given);
    // Asserts instead of expecting, because the next line dereferences the result.
    ASSERT_TRUE(got) << c.given << ": " << got.error().display();
    EXPECT_EQ(*got, (Destination{"conn-1", "lm_studio", c.address, c.endpoint, false, c.reach})) << c.given;
  }
}

// The rows follow the order of the checks, and all but the input under test is kept valid, so the
// text shows which check refused it.
TEST(BuildDestination, RefusalsInTheOrderTheChecksRun) {
  struct Refused {
    std::string id;
    std::string provider;
    std::string address;
    std::string text;
  };
  // Passes each address check, so rows that use it can fail only on the id or the provider.
  const std::string ok = "http://localhost:1234";
  const Refused cases[] = {
      {"", "lm_studio", ok, "a connection id is 1 to 100 characters, on one line"},
      {std::string(101, 'c'), "lm_studio", ok, "a connection id is 1 to 100 characters, on one line"},
      {"a\nb", "lm_studio", ok, "a connection id is 1 to 100 characters, on one line"},
      {"c", " ", ok, "a provider name is 1 to 50 characters, on one line"},
      {"c", std::string(51, 'p'), ok, "a provider name is 1 to 50 characters, on one line"},
      {"c", "a/b", ok, "a provider name has no '/'"},
      {"c", "p", "192.168.1.20:1234", "that is not a web address"},
      {"c", "p", "/v1", "that is not a web address"},
      {"c", "p", "http://", "that is not a web address"},
      {"c", "p", "http://host:65536", "that is not a web address"},
      {"c", "p", "http://host:12ab", "that is not a web address"},
      {"c", "p", "http://[::1/", "that is not a web address"},
      {"c", "p", "http://a b/", "that is not a web address"},
      {"c", "p", "http://1.2.3.4.5/", "that is not a web address"},
      {"c", "p", "localhost:1234", "an address starts with https:// or http://"},
      {"c", "p", "ftp://files.example.com", "an address starts with https:// or http://"},
      {"c", "p", "http://localhost:1234/v1?x=1", "an address has no user name, password, '?' or '#' part"},
      {"c", "p", "http://localhost:1234/?", "an address has no user name, password, '?' or '#' part"},
      {"c", "p", "http://localhost:1234/#", "an address has no user name, password, '?' or '#' part"},
      {"c", "p", "http://someone@localhost:1234", "an address has no user name, password, '?' or '#' part"},
      {"c", "p", "http://:secret@localhost:1234", "an address has no user name, password, '?' or '#' part"},
      {"c", "p", "http://localhost:0", "port 0 is not a port"},
      {"c", "p", "http://0.0.0.0:1234", "0.0.0.0 is not an address something can be sent to"},
      {"c", "p", "http://224.0.0.1", "224.0.0.1 is not an address something can be sent to"},
      {"c", "p", "https://255.255.255.255", "255.255.255.255 is not an address something can be sent to"},
      {"c", "p", "http://[::]/", ":: is not an address something can be sent to"},
      {"c", "p", "https://[ff02::1]/", "ff02::1 is not an address something can be sent to"},
      {"c", "p", "http://[::ffff:0.0.0.0]/", "0.0.0.0 is not an address something can be sent to"},
      {"c", "p", "http://240.0.0.1",
       "a remote address must use https: plain http is only for this computer or your local network"},
      {"c", "p", "http://studio-box.lan:1234",
       "a remote address must use https: plain http is only for this computer or your local network"},
      {"c", "p", "http://[::7f00:1]/",
       "a remote address must use https: plain http is only for this computer or your local network"},
  };
  for (const Refused& c : cases) {
    auto got = build_destination(c.id, c.provider, c.address);
    // An accepted address has no error to read, so the test stops here.
    ASSERT_FALSE(got) << c.address;
    EXPECT_EQ(got.error().kind(), ErrorKind::Invalid) << c.address;
    // Compared in full, so a changed wording in build_destination has to be changed here too.
    EXPECT_EQ(got.error().text(), c.text) << c.address;
  }
}

}  // namespace
}  // namespace mor::ai
