/*
 * Turns a lock file and a socket beside it into a "one program per key" rule. acquire settles the
 * role; the first instance then calls listen, and a second calls knock, which is noticed by the
 * connection itself. release undoes both in a fixed order and also runs from the destructor.
 */
#include "app/shell/single_instance.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace mor::app {

namespace fs = std::filesystem;

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::acquire(const fs::path& folder,
                                                                                   const std::string& key) {
  auto lock = InstanceLock::acquire(folder, key);
  if (!lock) return std::unexpected(lock.error());
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<SingleInstance> self(new SingleInstance);
  self->socket_path_ = instance_lock_path(folder, key).replace_extension(".sock");
  // A lock held elsewhere is no error, it makes this the second instance; errors are returned
  // above. The check comes before the lock is moved away.
  if (!lock->held()) self->role_ = Role::Second;
  self->lock_ = std::move(*lock);
  return self;
}

SingleInstance::~SingleInstance() { release(); }

// May run twice, as after a relaunch and again in the destructor. A second instance has no
// service_, so it never deletes the first one's socket. The socket file goes before the lock: in
// the other order, a new start could take the lock and bind its socket, only to have it unlinked
// here.
void SingleInstance::release() {
  if (service_) {
    g_socket_service_stop(G_SOCKET_SERVICE(service_));
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
    service_ = nullptr;
    ::unlink(socket_path_.c_str());
  }
  if (lock_) lock_->release();
}

namespace {
gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto* self = static_cast<std::function<void()>*>(data);
  GCredentials* credentials = g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
  // Missing credentials count as another user. The bytes sent are not read; connecting is the
  // whole message.
  bool same_user = credentials && g_credentials_get_unix_user(credentials, nullptr) == getuid();
  if (credentials) g_object_unref(credentials);
  if (same_user) (*self)();
  return TRUE;
}
}  // namespace

// For the holder of the lock only: the unlink would otherwise cut off a running first instance. It
// is needed because binding to an existing path fails.
std::expected<void, std::string> SingleInstance::listen(std::function<void()> on_second) {
  on_second_ = std::move(on_second);
  ::unlink(socket_path_.c_str());  // a socket left by a run that ended without cleaning up
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path_.c_str());
  GError* error = nullptr;
  // The socket file gets its mode from the umask: 0777 without 0077 leaves 0700. The umask belongs
  // to the whole process, so it is put back right after the bind.
  mode_t old = ::umask(0077);
  gboolean ok = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                              G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  ::umask(old);
  g_object_unref(address);
  if (!ok) {
    std::string message = error ? error->message : "cannot listen";
    if (error) g_error_free(error);
    g_object_unref(service);
    return std::unexpected(message);
  }
  // The handler keeps the address of on_second_, so this object must stay in place while the
  // service lives.
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), &on_second_);
  g_socket_service_start(service);
  service_ = service;
  return {};
}

std::expected<void, std::string> SingleInstance::knock() {
  GSocketClient* client = g_socket_client_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path_.c_str());
  GError* error = nullptr;
  GSocketConnection* connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, &error);
  g_object_unref(address);
  g_object_unref(client);
  if (!connection) {
    std::string message = error ? error->message : "cannot connect";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  // The outcome of the write is ignored, since the connection alone has already called the first
  // instance.
  g_output_stream_write_all(out, "show\n", 5, nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  g_object_unref(connection);
  return {};
}

}  // namespace mor::app
