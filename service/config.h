#pragma once
// The folder service's settings, each with a safe default. They are read from a file of
// `key = value` lines; `#` starts a comment, blank lines are ignored, and a missing file means
// every default. An unknown key, a key given twice or a bad value is an error naming the line.
//
//   key               default   what it limits
//   signin_wait       2s        the wait after a client's first failed sign-in on an account;
//                               it doubles with each further failure...
//   signin_wait_max   60s       ...up to this
//   account_failures  20        more failures than this in an hour on one account, from
//                               anyone, and every attempt on it waits...
//   account_wait      10s       ...this long (at least)
//   login_failures    50        more failures than this in an hour by one client, and its
//                               sign-ins are refused for the rest of that hour
//   registrations     5         registrations by one client in an hour
//   sent_bytes        1MiB      bytes of mail one client sends in an hour
//   connections       8         connections of one client at once
//   connections_all   256       connections at once in all
//   frame_max         16KiB     the largest request (at least 1KiB)
//   frame_time        10s       time to finish sending a request once it has begun
//   send_time         10s       time an answer may wait for a client that does not read...
//   send_buffer       256KiB    ...with at most this many bytes queued for it
//   disk_reserve      64MiB     below this much free disk, nothing new is accepted
//   mailbox_limit     64MiB     the largest mailbox mail is delivered to
//   lock_patience     30s       how long a request waits for the folder's lock
//   front_ends        (none)    logins, by name, allowed to tag their connections with the
//                               address of their own client (a web front end): comma-separated
//
// Times take a unit: ms, s, min or h. Sizes are bytes, or take KiB, MiB or GiB. A client is a
// login, or a front end's tagged client.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace service {

using base::Status;
using Seconds = std::chrono::seconds;
using Milliseconds = std::chrono::milliseconds;

struct Config {
  Milliseconds signin_wait = Seconds(2);
  Milliseconds signin_wait_max = Seconds(60);
  int account_failures = 20;
  Milliseconds account_wait = Seconds(10);
  int login_failures = 50;
  int registrations = 5;
  std::uint64_t sent_bytes = 1ull << 20;
  int connections = 8;
  int connections_all = 256;
  std::uint64_t frame_max = 16ull << 10;
  Milliseconds frame_time = Seconds(10);
  Milliseconds send_time = Seconds(10);
  std::uint64_t send_buffer = 256ull << 10;
  std::uint64_t disk_reserve = 64ull << 20;
  std::uint64_t mailbox_limit = 64ull << 20;
  Milliseconds lock_patience = Seconds(30);
  std::vector<std::string> front_ends;

  bool is_front_end(std::string_view login) const;
  bool operator==(const Config&) const = default;
};

// Sets *config from the lines of `text`; `origin` names it in errors ("zjmail.conf line 3:
// unknown setting \"x\""). Keys the text leaves out keep the value *config has.
Status parse_config(std::string_view text, std::string_view origin, Config* config);

// Reads the file at `path` (a regular file, not a link) into *config; a missing file leaves
// every default.
Status read_config(const std::string& path, Config* config);

}  // namespace service
