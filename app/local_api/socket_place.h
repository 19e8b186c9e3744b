// Where the local socket lives and who may take it: a private folder of this
// user's (0700, a real directory owned by this uid), and a lock file beside
// the socket (its name with ".lock" for ".sock") that the listening program
// holds for as long as it runs. A socket left by a program that ended is
// replaced; one whose lock is held never is.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "app/fs/unique_fd.h"

namespace mor::app {

// The lock file held open (and so held) for as long as the listener runs.
using SocketLock = UniqueFd;

// The lock file's path for a socket path.
std::filesystem::path socket_lock_path(const std::filesystem::path& socket_path);

// Makes the folder (0700) and checks it is this user's own, without group or
// other bits; checks the path fits a socket address; takes the lock and
// removes a stale socket. The failure is the text for the listen line.
std::expected<SocketLock, std::string> claim_socket_place(const std::filesystem::path& socket_path);

}  // namespace mor::app
