// zjmail-web: the server of `zjmail serve`, which zjmail starts with the options it has
// checked. Kept apart from zjmail so that no session's program carries the network libraries.

#include <CLI/CLI.hpp>
#include <cstdio>

#include "web/options.h"
#include "web/server.h"

int main(int argc, char** argv) {
  CLI::App cli{"The server of zjmail serve: run it as zjmail serve.", "zjmail-web"};
  web::ServeOptions options;
  web::add_server_options(cli, options);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  return web::run_server(options);
}
