// zjmail_service_sends: 32 programs sending at once through the folder service, its limits
// raised so that none refuses them, in the shared folder in miniature of the shared folder's
// tests (root only; it skips elsewhere). Prints "service sends: <messages a second> <lost>".
// Settings: ZJ_SENDS_EACH (messages each program sends, default 40), ZJ_SENDS_PROGRAMS
// (default 32).

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "files/fixed_text.h"
#include "folder/client.h"
#include "rules/names.h"
#include "tests/shared_folder/service_fixture.h"

namespace testing_support {
namespace {

constexpr char kAnnAddress[] = "ann@bench.org";
constexpr char kBobAddress[] = "bob@bench.org";

rules::Account account(const char* email) {
  rules::Account a;
  files::set_text(a.fname, "Ann");
  files::set_text(a.lname, "Lee");
  files::set_text(a.email, email);
  files::set_text(a.city, "Town");
  files::set_text(a.pass, "pw");
  return a;
}

rules::Message message(int id) {
  rules::Message m;
  m.setmsgid(id);
  files::set_text(m.toid, kBobAddress);
  files::set_text(m.sub, "hello");
  files::set_text(m.body, "a line of mail");
  return m;
}

class ServiceSends : public ServiceFixture {
 protected:
  std::uint64_t records(const std::string& name) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(folder() / name, ec);
    return ec ? 0 : bytes / rules::Message::kImageSize;
  }
};

TEST_F(ServiceSends, ThirtyTwoProgramsAtOnce) {
  const char* each_setting = std::getenv("ZJ_SENDS_EACH");
  const int each = each_setting != nullptr ? std::atoi(each_setting) : 40;
  const char* programs_setting = std::getenv("ZJ_SENDS_PROGRAMS");
  const int kPrograms = programs_setting != nullptr ? std::atoi(programs_setting) : 32;
  write_config(
      "sent_bytes = 1024MiB\nconnections = 64\nconnections_all = 256\nregistrations = 10\n");
  ASSERT_TRUE(start_service()) << service_errors();
  for (const char* email : {kAnnAddress, kBobAddress}) {
    WireClient c = connect_as(ann().uid);
    folder::ClientFolder f(c.fd());
    ASSERT_TRUE(f.hello().ok());
    const rules::Registered r = f.register_account(account(email), email);
    ASSERT_TRUE(r.account.ok()) << r.account.message();
  }
  const std::string inbox = rules::inbox_name(kBobAddress);
  const std::uint64_t inbox_before = records(inbox);
  // Every program signs in first (one sign-in at an account at a time: the others try again),
  // and all begin sending together, when the pipe `go` is closed.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  for (int p = 0; p < kPrograms; ++p) {
    if (::fork() != 0) continue;
    ::close(go[1]);
    WireClient c = connect_as(ann().uid);
    folder::ClientFolder f(c.fd());
    rules::Account signed_in;
    bool sent = f.hello().ok();
    bool in = false;
    for (int tries = 0; sent && !in && tries < 1000; ++tries) {
      in = f.sign_in(kAnnAddress, "pw", signed_in, nullptr) == rules::SignIn::kUser;
      if (!in) ::usleep(1000);
    }
    sent = sent && in;
    (void)!::write(ready[1], "x", 1);
    char byte = 0;
    (void)!::read(go[0], &byte, 1);
    const rules::Message m = message(16 + p);
    for (int i = 0; i < each && sent; ++i)
      sent = f.deliver(kBobAddress, inbox, m).ok() && f.keep_sent_copy(m).ok();
    ::_exit(sent ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(go[0]);
  for (int p = 0; p < kPrograms; ++p) {
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  }
  const auto begun = std::chrono::steady_clock::now();
  ::close(go[1]);
  int failed = 0;
  for (int p = 0; p < kPrograms; ++p) {
    int status = 0;
    if (::wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  const std::uint64_t wanted = static_cast<std::uint64_t>(kPrograms) * each;
  const std::uint64_t in_inbox = records(inbox) - inbox_before;
  const std::uint64_t in_sent = records(kAnnAddress);
  const std::uint64_t lost =
      (wanted - std::min(wanted, in_inbox)) + (wanted - std::min(wanted, in_sent));
  std::printf("service sends: %.0f %llu\n", double(in_inbox) / seconds,
              static_cast<unsigned long long>(lost));
  EXPECT_EQ(failed, 0) << service_errors();
}

}  // namespace
}  // namespace testing_support
