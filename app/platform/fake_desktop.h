// A stand-in desktop for the opener's tests, one per test process (GIO reads
// its folders once): no file manager on the bus, the system's MIME database,
// and one fake program, the default for folders, text, PDFs, web links and
// mail links (not plain http), that writes down each argument it was given.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace mor::app {

class FakeDesktop {
 public:
  static FakeDesktop& get() {
    static FakeDesktop desktop;
    return desktop;
  }

  // Waits until the fake program has been started `count` times in all, then
  // gives every argument so far. Programs start on their own: wait for one
  // before starting the next when the order matters.
  std::vector<std::string> opened(size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      lines = read_lines();
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
  }
  std::vector<std::string> read_lines() {
    std::ifstream in(dir_ / "opened.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  const std::filesystem::path& dir() const { return dir_; }
  ~FakeDesktop() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  FakeDesktop() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "mor-fake-desktop-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    fs::create_directories(dir_ / "data/applications");
    fs::create_directories(dir_ / "config");
    // Each start appends one line, in one write.
    std::ofstream(dir_ / "opened.sh") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir_ / "opened.log").string()
                                      << "'\n";
    fs::permissions(dir_ / "opened.sh", fs::perms::owner_all);
    const char* types = "inode/directory;text/plain;application/pdf;application/octet-stream;"
                        "x-scheme-handler/https;x-scheme-handler/mailto;";
    std::ofstream(dir_ / "data/applications/fake-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake opener\nExec=" << (dir_ / "opened.sh").string()
        << " %u\nMimeType=" << types << "\nNoDisplay=true\n";
    std::ofstream list(dir_ / "config/mimeapps.list");
    list << "[Default Applications]\n";
    for (std::string_view rest = types; !rest.empty();) {
      auto end = rest.find(';');
      list << rest.substr(0, end) << "=fake-opener.desktop\n";
      rest.remove_prefix(end + 1);
    }
    list.close();
    if (fs::exists("/usr/share/mime")) fs::create_directory_symlink("/usr/share/mime", dir_ / "data/mime");
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }

  std::filesystem::path dir_;
};

}  // namespace mor::app
