#pragma once
// The settings of `zjmail serve`, each limit with a safe default. zjmail parses and checks them,
// then hands them to the server's own executable, which reads them back the same way.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace web {

struct ServeOptions {
  std::string listen = "127.0.0.1:8080";     // ADDR:PORT; port 0 picks a free one
  std::string tls_cert, tls_key;             // PEM files; both or neither
  std::vector<std::string> origins;          // the page's URLs; by default the one it listens on
  std::vector<std::string> trusted_proxies;  // addresses whose X-Forwarded-For is believed
  int max_sessions = 64;
  double idle_minutes = 15;
  int attempts_per_minute = 60;  // connections (through a proxy: requests) of an address a minute
  std::size_t key_message_max = 1024;   // bytes of one message of keys
  std::size_t keys_waiting_max = 4096;  // bytes of keys a program has not taken yet
  // Filled in by zjmail for the server: the program each session runs, and the folder options
  // it runs with.
  std::string program;
  std::vector<std::string> program_args;
};

// Declares the options on `command`, filling `options` as they are parsed.
void add_serve_options(CLI::App& command, ServeOptions& options);
// The same, for the server's executable: the options above and the program's.
void add_server_options(CLI::App& app, ServeOptions& options);
// The command line that add_server_options reads back as `options`.
std::vector<std::string> server_arguments(const ServeOptions& options);

// Why the options cannot be served, or empty. `shared`: the folder is the shared one.
std::string serve_options_problem(const ServeOptions& options, bool shared);

}  // namespace web
