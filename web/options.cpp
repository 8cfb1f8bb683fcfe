/*
 * Declares the command-line options of the server, writes a ServeOptions out again as arguments,
 * and checks a filled one for combinations that must not be served. The options travel in a
 * circle: add_serve_options fills the struct, server_arguments turns it into text, and
 * add_server_options parses that text in the server's executable. An option added to one of these
 * has to be added to the others, or its value is lost on the way. Rules that span several options
 * are in serve_options_problem, while ranges of single values are checked during parsing.
 */
#include "web/options.h"

#include "web/listen_address.h"

namespace web {

// An option that is not given leaves its field as it was, so the defaults come from ServeOptions.
// The defaults in the help texts are written by hand and must be changed together with those.
// CLI11 keeps a reference to each field, so `o` must outlive the parsing.
void add_serve_options(CLI::App& command, ServeOptions& o) {
  const std::string kNetwork = "Network", kLimits = "Limits";
  command
      .add_option("--listen", o.listen,
                  "listen on ADDR:PORT (default 127.0.0.1:8080; port 0 picks a free one); an "
                  "address other than loopback needs --tls-cert and --tls-key")
      ->option_text("ADDR:PORT")
      ->group(kNetwork);
  command.add_option("--tls-cert", o.tls_cert, "serve HTTPS with this PEM certificate chain")
      ->option_text("FILE")
      ->group(kNetwork);
  command.add_option("--tls-key", o.tls_key, "and this PEM private key")
      ->option_text("FILE")
      ->group(kNetwork);
  command
      .add_option("--origin", o.origins,
                  "a URL the page is reached at, as the browser shows it (repeatable; default "
                  "the address listened on); every Host and Origin must match one")
      ->option_text("URL")
      ->group(kNetwork);
  command
      .add_option("--trusted-proxy", o.trusted_proxies,
                  "an address whose X-Forwarded-For names the client (repeatable)")
      ->option_text("ADDR")
      ->group(kNetwork);
  // Zero has to be refused here: the server turns an upgrade away once sessions >= max_sessions,
  // which with 0 would hold for the very first.
  command.add_option("--max-sessions", o.max_sessions, "sessions at once (default 64)")
      ->option_text("N")
      ->check(CLI::PositiveNumber)
      ->group(kLimits);
  command
      .add_option("--idle-minutes", o.idle_minutes,
                  "end a session after M minutes without a key (default 15)")
      ->option_text("M")
      ->check(CLI::PositiveNumber)
      ->group(kLimits);
  command
      .add_option("--attempts-per-minute", o.attempts_per_minute,
                  "connections of one client address in a minute, or through a trusted "
                  "proxy its requests (default 60)")
      ->option_text("N")
      ->check(CLI::PositiveNumber)
      ->group(kLimits);
  command
      .add_option("--key-message-max", o.key_message_max,
                  "bytes of one message of keys from the page (default 1024)")
      ->option_text("BYTES")
      ->check(CLI::Range(std::size_t{16}, std::size_t{65536}))
      ->group(kLimits);
  command
      .add_option("--keys-waiting-max", o.keys_waiting_max,
                  "bytes of keys a session's program has not taken yet; a page that sends "
                  "more is cut off (default 4096)")
      ->option_text("BYTES")
      ->check(CLI::Range(std::size_t{16}, std::size_t{1} << 20))
      ->group(kLimits);
}

void add_server_options(CLI::App& app, ServeOptions& o) {
  add_serve_options(app, o);
  app.add_option("--program", o.program, "the zjmail each session runs")->required();
  // Without allow_extra_args(false) a vector option goes on taking the arguments that follow it;
  // with it, each --program-arg takes exactly one value.
  app.add_option("--program-arg", o.program_args, "an option it runs with (repeatable)")
      ->allow_extra_args(false);
}

// Each value is joined to its name by "=", so one that itself begins with dashes, as in
// "--program-arg=--backend=web", is not taken for an option of the server. to_string writes
// idle_minutes with six decimals: 0.25 becomes "0.250000".
std::vector<std::string> server_arguments(const ServeOptions& o) {
  std::vector<std::string> args = {"--listen=" + o.listen,
                                   "--max-sessions=" + std::to_string(o.max_sessions),
                                   "--idle-minutes=" + std::to_string(o.idle_minutes),
                                   "--attempts-per-minute=" + std::to_string(o.attempts_per_minute),
                                   "--key-message-max=" + std::to_string(o.key_message_max),
                                   "--keys-waiting-max=" + std::to_string(o.keys_waiting_max),
                                   "--program=" + o.program};
  // Empty paths are left out, so the fields stay empty on the other side and still mean no TLS.
  if (!o.tls_cert.empty()) args.push_back("--tls-cert=" + o.tls_cert);
  if (!o.tls_key.empty()) args.push_back("--tls-key=" + o.tls_key);
  for (const auto& origin : o.origins) args.push_back("--origin=" + origin);
  for (const auto& proxy : o.trusted_proxies) args.push_back("--trusted-proxy=" + proxy);
  for (const auto& arg : o.program_args) args.push_back("--program-arg=" + arg);
  return args;
}

// The order matters: the address is parsed first because the later checks dereference it, and the
// first problem found is the one reported.
std::string serve_options_problem(const ServeOptions& o, bool shared) {
  const auto address = parse_listen_address(o.listen);
  if (!address) return "--listen wants a numeric ADDR:PORT, not " + o.listen;
  if (o.tls_cert.empty() != o.tls_key.empty()) return "give --tls-cert and --tls-key together";
  // Looking at the certificate alone is enough, as the check above has made sure that the key is
  // present or absent with it.
  if (!address->loopback && o.tls_cert.empty())
    return "listening on " + o.listen + ", beyond this computer, needs --tls-cert and --tls-key";
  if (!address->loopback && !shared)
    return "a folder that is not the shared one is served on the loopback address only; "
           "serve --shared on " +
           o.listen + ", or listen on 127.0.0.1";
  // rfind with position 0 can match only at the very start, which makes it a prefix test; it is
  // case-sensitive.
  for (const auto& origin : o.origins)
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0)
      return "--origin wants a URL beginning with http:// or https://, not " + origin;
  return "";
}

}  // namespace web
