// A moraine-host for the conversion commands: a vault whose contexts and
// thoughts are written by the vault's own operations before the host starts,
// the providers' addresses on the fake provider, keys in the test keyring of
// with_test_keyring.sh, and an LM Studio connection on the fake with AI on
// and the destination allowed for the chosen contexts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/testing/fake_provider.h"
#include "app/host/host_process.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"

namespace mor::testing {

class ConversionHostTest : public ::testing::Test {
 protected:
  // Fills the vault before the host starts.
  void start(const std::function<void(Vault&)>& fill);
  void TearDown() override;

  Json send(const std::string& cmd, const Json& args, const std::string& window = "main");
  Json ok(const std::string& cmd, const Json& args);
  // The refusal value: a CommandError object, or a bare text.
  Json refused(const std::string& cmd, const Json& args, const std::string& window = "main");
  Json raw(const std::string& line);
  int64_t change_seq();

  // An LM Studio connection on the fake with a model; its id.
  std::string lm_connection(const std::string& model = "model-a", int context_tokens = 4096);
  // AI on for the context, the connection's destination allowed.
  void allow(const std::string& context_id, const std::string& connection_id);

  TempDir dir_;
  std::filesystem::path data_ = dir_ / "data";
  ai::testing::FakeProvider fake_;
  std::unique_ptr<HostSession> host_;
  int next_id_ = 1000;
};

// Refusal objects in the program's words.
Json refusal(std::string code, std::string message);
Json invalid(const std::string& message);

// Vault helpers for `start`'s fill, each through the vault's own operations.
std::string make_context(Vault& vault, const std::string& title);
std::string add_thought(Vault& vault, const std::string& context_id, const std::string& body);

}  // namespace mor::testing
