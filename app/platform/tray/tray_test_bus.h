// A private session bus per test, a second connection playing the tray host,
// and a main loop run until something holds.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/platform/tray/gio_handles.h"

namespace mor::app::tray_testing {

// Runs the default main context until `done` holds; false after a generous guard.
bool run_until(const std::function<bool()>& done);

class TrayBusTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Calls a method from the host's connection, waiting on the main loop.
  // Null on an error, whose message goes into `error` when given.
  tray_detail::VariantPtr call(const std::string& destination, const char* path, const char* interface,
                               const char* method, GVariant* args, std::string* error = nullptr);
  tray_detail::VariantPtr property(const std::string& destination, const char* path, const char* interface,
                                   const char* name);

  GTestDBus* bus_ = nullptr;
  GDBusConnection* host_ = nullptr;  // not the process's shared session connection
};

}  // namespace mor::app::tray_testing
