#pragma once
// The service's side of the conversation (folder/wire.h): the client's hello first, then each
// request read, checked field by field and answered by the connection's Session. Returns when
// the client closes its end, or at the first frame that breaks the rules.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "folder/session.h"
#include "folder/wire.h"

namespace folder {

// How frames come and go on one connection: plain socket calls by default; the service puts
// its size caps and timeouts in (service/frames.h).
struct Conversation {
  std::function<Status(std::vector<std::uint8_t>*)> receive;
  std::function<Status(const wire::Writer&)> send;
  // A front end's tag for the client it speaks for; an error when this login may not tag.
  std::function<Status(std::string_view)> tag;

  static Conversation over(int socket);
};

// `ready` answers the hello: an error tells the client why it cannot be served, and ends it.
void serve(const Conversation& to, Session& folder, const Status& ready = Status::success());

}  // namespace folder
