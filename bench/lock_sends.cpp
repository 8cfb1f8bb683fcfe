// zjmail_lock_bench (bench/lock_sends.cpp): what one lock a mailbox buys, in the folder it runs in.
//
//   zjmail_lock_bench senders PROGRAMS EACH
//     PROGRAMS processes send EACH messages at once, ann to bob, each message and its sent
//     copy; prints "<messages a second> <messages lost>".
//   zjmail_lock_bench send-during-rewrite
//     a process deletes the first message of ann's inbox (a rewrite of the whole file); once
//     the rewrite is under way, cat sends bob a message; prints "<ms of the send> <whether the
//     rewrite was still under way when the send was done: 1 or 0> <messages lost> <ms of the
//     whole rewrite>".
//
// The folder needs ann@bench.org, bob@bench.org and cat@bench.org registered (password "pw");
// the mailboxes are made or grown as the work goes.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/fixed_text.h"
#include "files/record_file.h"
#include "rules/delivery.h"
#include "rules/mailbox.h"
#include "rules/names.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kAnn[] = "ann@bench.org";
constexpr char kBob[] = "bob@bench.org";
constexpr char kCat[] = "cat@bench.org";

rules::Message message(const char* from, int id) {
  rules::Message m;
  m.setmsgid(id);
  files::set_text(m.toid, kBob);
  files::set_text(m.frmid, from);
  files::set_text(m.sub, "hello");
  files::set_text(m.body, "a line of mail");
  return m;
}

// What the local folder does for a send that passed its checks.
bool send(const char* from, const rules::Message& m) {
  return rules::append_for(kBob, rules::inbox_name(kBob), m, "the address").ok() &&
         rules::keep_sent_copy(from, false, m).ok();
}

std::uint64_t records(const std::string& mailbox) {
  std::error_code ec;
  const auto bytes = fs::file_size(*rules::mailbox_file(mailbox), ec);
  return ec ? 0 : bytes / rules::Message::kImageSize;
}

int senders(int programs, int each) {
  const std::uint64_t inbox_before = records(rules::inbox_name(kBob));
  const std::uint64_t sent_before = records(kAnn);
  const auto begun = Clock::now();
  for (int p = 0; p < programs; ++p) {
    if (::fork() != 0) continue;
    bool sent = true;
    const rules::Message m = message(kAnn, 16 + p);
    for (int i = 0; i < each && sent; ++i) sent = send(kAnn, m);
    ::_exit(sent ? 0 : 1);
  }
  int failed = 0;
  for (int p = 0; p < programs; ++p) {
    int status = 0;
    if (::wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  const std::uint64_t wanted = static_cast<std::uint64_t>(programs) * each;
  const std::uint64_t in_inbox = records(rules::inbox_name(kBob)) - inbox_before;
  const std::uint64_t in_sent = records(kAnn) - sent_before;
  const std::uint64_t lost =
      (wanted - std::min(wanted, in_inbox)) + (wanted - std::min(wanted, in_sent));
  std::printf("%.0f %llu\n", double(in_inbox) / seconds, static_cast<unsigned long long>(lost));
  return failed == 0 ? 0 : 1;
}

// The first record of ann's inbox, as the listing would hand it to a delete.
bool first_of_inbox(int* id, rules::Message::Digest* digest) {
  bool found = false;
  rules::scan_message_images(rules::inbox_name(kAnn), [&](std::span<const std::uint8_t> block) {
    const auto record = block.first<rules::Message::kImageSize>();
    *id = rules::Message::id_in(record);
    *digest = rules::Message::digest_of(record);
    found = true;
    return files::ScanStep::kStop;
  });
  return found;
}

int send_during_rewrite() {
  const std::string inbox = rules::inbox_name(kAnn);
  int id = 0;
  rules::Message::Digest digest = 0;
  if (!first_of_inbox(&id, &digest)) {
    std::fprintf(stderr, "zjmail_lock_bench: ann's inbox has no message\n");
    return 2;
  }
  const std::uint64_t ann_before = records(inbox);
  const std::uint64_t bob_before = records(rules::inbox_name(kBob));
  const auto rewrite_begun = Clock::now();
  const pid_t rewrite = ::fork();
  if (rewrite == 0) {
    const rules::Message::Digest listed[] = {digest};
    ::_exit(rules::delete_for(kAnn, false, inbox, id, listed).ok() ? 0 : 1);
  }
  // Under way once the temporary file has grown a little.
  std::error_code ec;
  int status = 0;
  while (fs::file_size(rules::kMailboxTemp, ec) < (1u << 20) || ec) {
    if (::waitpid(rewrite, &status, WNOHANG) == rewrite) {
      std::fprintf(stderr, "zjmail_lock_bench: the rewrite ended before it was seen under way\n");
      return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto begun = Clock::now();
  const bool sent = send(kCat, message(kCat, 99));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
  const bool overlapped = fs::exists(rules::kMailboxTemp);
  ::waitpid(rewrite, &status, 0);
  const bool deleted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const double rewrite_ms =
      std::chrono::duration<double, std::milli>(Clock::now() - rewrite_begun).count();
  const std::uint64_t lost =
      (ann_before - 1 - std::min(ann_before - 1, records(inbox))) +
      (bob_before + 1 - std::min(bob_before + 1, records(rules::inbox_name(kBob))));
  std::printf("%.1f %d %llu %.0f\n", ms, overlapped ? 1 : 0, static_cast<unsigned long long>(lost),
              rewrite_ms);
  return sent && deleted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "senders" && argc == 4) return senders(std::atoi(argv[2]), std::atoi(argv[3]));
  if (mode == "send-during-rewrite" && argc == 2) return send_during_rewrite();
  std::fprintf(stderr, "usage: zjmail_lock_bench senders PROGRAMS EACH | send-during-rewrite\n");
  return 2;
}
