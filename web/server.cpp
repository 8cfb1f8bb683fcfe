#include "web/server.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <csignal>
#include <cstdio>
#include <optional>

#include "web/http_connection.h"
#include "web/listen_address.h"

namespace web {
namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// After SIGTERM the programs have this long to end on their own before they are killed.
constexpr auto kStopPatience = std::chrono::seconds(20);
// And the pages this long to be told that their session ended.
constexpr auto kLastWords = std::chrono::milliseconds(200);
// A failed accept (no descriptor left) is tried again after this.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

class Server {
 public:
  Server(net::io_context& io, std::optional<Hub>& hub, ServeOptions options,
         std::optional<ssl::context> tls)
      : io_(io),
        hub_(hub),
        options_(std::move(options)),
        tls_(std::move(tls)),
        acceptor_(io),
        children_(io, SIGCHLD),
        stops_(io, SIGTERM, SIGINT),
        stop_timer_(io),
        accept_pause_(io) {}

  // Binds and listens; the reason on failure.
  std::string listen(const ListenAddress& address) {
    beast::error_code ec;
    const tcp::endpoint endpoint(net::ip::make_address(address.host, ec),
                                 static_cast<unsigned short>(address.port));
    if (ec) return "cannot listen on " + options_.listen + ": " + ec.message();
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return "cannot listen on " + options_.listen + ": " + ec.message();
    url_ = std::string(tls_ ? "https://" : "http://") +
           address.authority(acceptor_.local_endpoint().port());
    if (options_.origins.empty()) options_.origins.push_back(url_);
    hub_.emplace(io_, options_);
    return "";
  }

  const std::string& url() const { return url_; }

  void run() {
    reap();
    wait_for_stop();
    accept();
    io_.run();
    // What the loop's handlers still hold goes with the loop; the sessions must not outlive it.
    hub_->programs.clear();
  }

 private:
  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted || hub_->stopping) return;
      if (ec) {
        // Out of descriptors, most likely: a pause, rather than a loop that spins on it.
        accept_pause_.expires_after(kAcceptPause);
        accept_pause_.async_wait([this](beast::error_code error) {
          if (!error) accept();
        });
        return;
      }
      beast::error_code peer_error;
      const auto peer = socket.remote_endpoint(peer_error);
      const std::string address = peer_error ? "" : peer.address().to_string();
      if (!peer_error) serve(std::move(socket), address);
      accept();
    });
  }

  void serve(tcp::socket socket, const std::string& peer) {
    const bool allowed = trusted_proxy(peer, options_.trusted_proxies) ||
                         hub_->attempts.allow(peer, AttemptLimit::Clock::now());
    if (!tls_) {
      std::make_shared<HttpConnection<beast::tcp_stream>>(
          *hub_, beast::tcp_stream(std::move(socket)), peer, allowed)
          ->start();
      return;
    }
    using Tls = beast::ssl_stream<beast::tcp_stream>;
    std::make_shared<HttpConnection<Tls>>(*hub_, Tls(beast::tcp_stream(std::move(socket)), *tls_),
                                          peer, allowed)
        ->start([](Tls& stream, auto done) {
          stream.async_handshake(ssl::stream_base::server, std::move(done));
        });
  }

  // Every program that ended tells its session its status.
  void reap() {
    children_.async_wait([this](beast::error_code ec, int) {
      if (ec) return;
      int status = 0;
      for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) {
        const auto it = hub_->programs.find(pid);
        if (it == hub_->programs.end()) continue;
        const auto session = it->second;
        hub_->programs.erase(it);
        session->program_ended(exit_status(status));
      }
      if (hub_->stopping && hub_->programs.empty()) {
        stop_timer_.expires_after(kLastWords);
        stop_timer_.async_wait([this](beast::error_code) { io_.stop(); });
        return;
      }
      reap();
    });
  }

  // SIGTERM: no new sessions, every program asked to end, and the server ends once they have.
  void wait_for_stop() {
    stops_.async_wait([this](beast::error_code ec, int) {
      if (ec) return;
      hub_->stopping = true;
      beast::error_code ignored;
      acceptor_.close(ignored);
      for (const auto& [pid, session] : hub_->programs) ::kill(pid, SIGTERM);
      if (hub_->programs.empty()) return io_.stop();
      stop_timer_.expires_after(kStopPatience);
      stop_timer_.async_wait([this](beast::error_code error) {
        if (error) return;
        for (const auto& [pid, session] : hub_->programs) ::kill(pid, SIGKILL);
      });
    });
  }

  net::io_context& io_;
  std::optional<Hub>& hub_;  // made once the address is known
  ServeOptions options_;
  std::optional<ssl::context> tls_;
  tcp::acceptor acceptor_;
  net::signal_set children_, stops_;
  net::steady_timer stop_timer_, accept_pause_;
  std::string url_;
};

// The TLS context of the certificate and key, or the reason it cannot be had.
std::optional<ssl::context> tls_context(const ServeOptions& options, std::string* error) {
  if (options.tls_cert.empty()) return std::nullopt;
  ssl::context context(ssl::context::tls_server);
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                      ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                      ssl::context::single_dh_use);
  beast::error_code ec;
  context.use_certificate_chain_file(options.tls_cert, ec);
  if (ec) {
    *error = "cannot use the certificate " + options.tls_cert + ": " + ec.message();
    return std::nullopt;
  }
  context.use_private_key_file(options.tls_key, ssl::context::pem, ec);
  if (ec) *error = "cannot use the key " + options.tls_key + ": " + ec.message();
  return context;
}

// Each session holds two descriptors: the page's connection and its program's socket. The soft
// limit of 1024 would stop the server short of a few hundred sessions.
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

std::string content_security_policy(const std::string& origin) {
  const std::string socket = (origin.rfind("https://", 0) == 0 ? "wss://" + origin.substr(8)
                                                               : "ws://" + origin.substr(7)) +
                             "/session";
  return "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self' " + socket +
         "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

int run_server(const ServeOptions& options) {
  std::signal(SIGPIPE, SIG_IGN);
  raise_descriptor_limit();
  std::string error;
  auto tls = tls_context(options, &error);
  const auto address = parse_listen_address(options.listen);
  if (error.empty() && !address) error = "--listen wants a numeric ADDR:PORT";
  // The hub outlives the loop, whose handlers hold sessions that count themselves in it.
  std::optional<Hub> hub;
  net::io_context io(1);
  std::optional<Server> server;
  if (error.empty()) {
    server.emplace(io, hub, options, std::move(tls));
    error = server->listen(*address);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "zjmail serve: %s\n", error.c_str());
    return 2;
  }
  std::printf("zjmail serve: %s/\n", server->url().c_str());
  std::fflush(stdout);
  server->run();
  return 0;
}

}  // namespace web
