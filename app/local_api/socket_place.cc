/*
 * Claims a socket path for one listener by checking the path's length, then the folder, then
 * taking the lock, and only then removing a leftover socket. That order matters: without the lock,
 * the unlink could remove the socket of a running listener. The lock file itself stays on disk.
 */
#include "app/local_api/socket_place.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/private_files.h"

namespace mor::app {

namespace fs = std::filesystem;

fs::path socket_lock_path(const fs::path& socket_path) {
  fs::path lock = socket_path;
  lock.replace_extension(".lock");
  return lock;
}

namespace {

std::expected<void, std::string> check_private_folder(const fs::path& folder) {
  if (auto made = create_private_folders(folder); !made) return std::unexpected(made.error().text());
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return std::unexpected(std::strerror(errno));
  // lstat does not follow links, so a link to a folder fails here. Mode 0750 leaves 050 under the
  // mask and is refused; 0700 leaves 0.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return std::unexpected("the folder " + folder.string() + " is not this user's own private folder");
  return {};
}

}  // namespace

std::expected<SocketLock, std::string> claim_socket_place(const fs::path& socket_path) {
  if (socket_path.string().size() >= sizeof(sockaddr_un::sun_path))
    return std::unexpected("the path is too long for a socket");
  if (auto folder = check_private_folder(socket_path.parent_path()); !folder) return std::unexpected(folder.error());
  int fd = ::open(socket_lock_path(socket_path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(std::strerror(errno));
  SocketLock lock(fd);
  // flock belongs to the open file, so a second listener in the same process is refused too, at
  // once.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return std::unexpected(errno == EWOULDBLOCK ? "another Moraine is listening there" : std::strerror(errno));
  // Ours now: whatever is at the path was left by a program that ended.
  struct stat st {};
  if (::lstat(socket_path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return std::unexpected("something other than a socket is in the way");
    if (::unlink(socket_path.c_str()) != 0) return std::unexpected(std::strerror(errno));
  }
  return lock;
}

}  // namespace mor::app
