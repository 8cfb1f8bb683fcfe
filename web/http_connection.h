#pragma once
// One connection before it becomes a session: its requests are read within a time and a size
// limit, each checked for its Host and its client's rate, and answered with the page's files
// or upgraded to a session.

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "web/hub.h"
#include "web/page.h"
#include "web/session.h"

namespace web {

namespace http = beast::http;

inline constexpr std::size_t kHeaderMax = 8 * 1024;
inline constexpr std::size_t kBodyMax = 1024;  // the page sends no bodies
inline constexpr auto kRequestTime = std::chrono::seconds(10);

// The policy of every answer: the page's own script and style, its WebSocket, nothing else,
// and no framing by another page.
std::string content_security_policy(const std::string& origin);

template <class Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
 public:
  // A client is counted as it connects, or, through a trusted proxy, at each request, when the
  // proxy has named it; `allowed` is false for one past its attempts of the minute.
  HttpConnection(Hub& hub, Stream&& stream, std::string peer, bool allowed)
      : hub_(hub), stream_(std::move(stream)), peer_(std::move(peer)), allowed_(allowed) {}

  // `handshake` runs the TLS handshake first, within the request's time.
  template <class Handshake>
  void start(Handshake handshake) {
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    handshake(stream_, [self = this->shared_from_this()](beast::error_code ec) {
      if (!ec) self->read_request();
    });
  }
  void start() { read_request(); }

 private:
  void read_request() {
    parser_.emplace();
    parser_->header_limit(kHeaderMax);
    parser_->body_limit(kBodyMax);
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                       self->on_request(ec);
                     });
  }

  void on_request(beast::error_code ec) {
    if (ec == http::error::header_limit)
      return refuse(http::status::request_header_fields_too_large, "The headers are too large.",
                    false);
    if (ec == http::error::body_limit)
      return refuse(http::status::payload_too_large, "The request is too large.", false);
    if (ec) return;  // closed, timed out or malformed: nothing to answer
    answer(parser_->release());
  }

  void answer(http::request<http::string_body> request) {
    const std::string client =
        client_address(peer_, request["X-Forwarded-For"], hub_.options.trusted_proxies);
    const bool keep = request.keep_alive();
    const bool proxied = trusted_proxy(peer_, hub_.options.trusted_proxies);
    if (!allowed_ || (proxied && !hub_.attempts.allow(client, AttemptLimit::Clock::now())))
      return refuse(http::status::too_many_requests, "Too many requests: wait a minute.", false);
    const std::string* origin = hub_.origins.for_host(request[http::field::host]);
    if (!origin) return refuse(http::status::misdirected_request, "Not this server's name.", false);
    origin_ = *origin;
    if (beast::websocket::is_upgrade(request)) return upgrade(std::move(request), client);
    if (request.method() != http::verb::get && request.method() != http::verb::head)
      return refuse(http::status::method_not_allowed, "Only GET.", keep);
    const std::string_view target = request.target();
    const PageFile* file = page_file(target.substr(0, target.find('?')));
    if (!file) return refuse(http::status::not_found, "Not found.", keep);
    send(http::status::ok, file->content_type, std::string(file->body), keep,
         request.method() == http::verb::head);
  }

  void upgrade(http::request<http::string_body> request, const std::string& client) {
    if (request.target() != "/session") return refuse(http::status::not_found, "Not found.", false);
    if (!hub_.origins.allows(request[http::field::origin]))
      return refuse(http::status::forbidden, "A page of another origin.", false);
    if (hub_.stopping || hub_.sessions >= hub_.options.max_sessions)
      return refuse(http::status::service_unavailable, "Too many sessions: try again later.",
                    false);
    std::make_shared<Session<Stream>>(hub_, std::move(stream_), client)->start(std::move(request));
  }

  void refuse(http::status status, const std::string& text, bool keep) {
    send(status, "text/plain; charset=utf-8", text + "\n", keep, false);
  }

  void send(http::status status, std::string_view type, std::string body, bool keep,
            bool head_only) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::content_type, type);
    response->set("Content-Security-Policy",
                  content_security_policy(origin_.empty() ? hub_.origins.urls().front() : origin_));
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Referrer-Policy", "no-referrer");
    response->set(http::field::cache_control, "no-cache");
    response->keep_alive(keep);
    response->body() = std::move(body);
    response->prepare_payload();
    if (head_only) response->body().clear();
    http::async_write(
        stream_, *response,
        [self = this->shared_from_this(), response, keep](beast::error_code ec, std::size_t) {
          if (!ec && keep) self->read_request();
          if (!ec && !keep) self->close();
        });
  }

  void close() {
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send,
                                                       ignored);
  }

  Hub& hub_;
  Stream stream_;
  std::string peer_;
  bool allowed_;
  std::string origin_;  // the origin the last request's Host named
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace web
