#pragma once
// The folder service's whole life: its socket, its user, its folder, then every client served
// side by side until a termination signal. Each connection gets a Session of its own
// (folder/session.h), which knows the client only by the login the socket tells
// (SO_PEERCRED), and the limits every connection of that login shares.

namespace service {

struct ServicePaths {
  const char* folder;      // /var/lib/zjmail when installed
  const char* admin_file;  // /etc/zjmail/admin-password
  const char* config;      // /etc/zjmail/zjmail.conf
  const char* socket;      // /run/zjmail/folder
  const char* user;        // zjmail
};

// The exit status: 0 after a termination signal, 2 with a one-line reason on standard error
// when the service cannot start.
int run_folder_service(const ServicePaths& paths);

}  // namespace service
