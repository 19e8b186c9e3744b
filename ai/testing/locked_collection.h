// For tests on the private keyring of with_test_keyring.sh: its default
// collection locked for a while, with no prompt either way.
#pragma once

#include <gio/gio.h>

#include <string>

namespace mor::ai::testing {

// Locks the default collection, and unlocks it again when done, with the
// daemon's own master-password call so that no prompt is involved.
class LockedDefaultCollection {
 public:
  LockedDefaultCollection();
  ~LockedDefaultCollection();
  LockedDefaultCollection(const LockedDefaultCollection&) = delete;
  LockedDefaultCollection& operator=(const LockedDefaultCollection&) = delete;

 private:
  GDBusConnection* bus_;
  std::string collection_;
};

}  // namespace mor::ai::testing
