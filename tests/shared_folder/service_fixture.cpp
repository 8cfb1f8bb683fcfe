/*
 * Runs the mail service under a scratch uid and gives tests clients and logins to use against it.
 * Each test gets a new temporary folder, mounted over one fixed path inside a private mount
 * namespace, and SetUp fills it with the settings, the password file and two homes before it
 * starts the service. Raw clients connect while the process briefly takes on another uid, then
 * exchange frames; whole programs are started through setpriv and report back through files in the
 * user's home. The test must run as root, and the service must stop before the folder is removed.
 */
#include "tests/shared_folder/service_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "testing/key_script.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using folder::wire::Kind;
using folder::wire::Reader;
using folder::wire::Writer;

const fs::path kBase = ZJMAIL_SHARED_TEST_DIR;

// Returns void because ASSERT needs it. A failure ends only this helper and marks the test as
// failed; the caller carries on with its next line.
void set_owner(const fs::path& path, uid_t owner, gid_t group, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Numbers from 61000 up that no account and no group has.
std::vector<unsigned> unused_ids(int count) {
  // The search ends at 61899 and may return fewer numbers than asked for, so the caller checks the
  // count. Each one serves as both uid and gid, hence the two lookups.
  std::vector<unsigned> found;
  for (unsigned id = 61000; static_cast<int>(found.size()) < count && id < 61900; ++id)
    if (::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr) found.push_back(id);
  return found;
}

// A file that is missing or cannot be read gives an empty string, not an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// A client made with -1 stands for a failed connection and has nothing to close.
WireClient::~WireClient() {
  if (fd_ >= 0) ::close(fd_);
}

base::Status WireClient::send(const Writer& frame) { return folder::wire::send_frame(fd_, frame); }

std::vector<std::uint8_t> WireClient::answer() {
  std::vector<std::uint8_t> frame;
  // A failed receive may leave part of a frame, so it is cleared: callers take an empty vector to
  // mean that no answer came.
  if (!folder::wire::receive_frame(fd_, &frame).ok()) frame.clear();
  return frame;
}

// Reads exactly one frame. A request answered with several needs further calls to answer() for the
// rest, or they would be taken for the answer to the next request.
std::vector<std::uint8_t> WireClient::ask(const Writer& frame) {
  if (!send(frame).ok()) return {};
  return answer();
}

bool WireClient::greet() {
  return ask_status(Writer(Kind::kHello).u32(folder::wire::kVersion)).ok();
}

// Fits only requests answered by kDone; another kind comes back as "no answer". A failed status
// can therefore be the service's refusal or a lost answer, and the message tells which.
base::Status WireClient::ask_status(const Writer& frame) {
  const auto bytes = ask(frame);
  Reader reader(bytes);
  base::Status status = reader.status();
  if (bytes.empty() || reader.kind() != Kind::kDone || !reader.whole())
    return base::Status::error("no answer");
  return status;
}

// A skip or failed assertion leaves early, and TearDown still runs after it. That is why scratch_
// is set only once the folder exists and TearDown tests it for being empty.
void ServiceFixture::SetUp() {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root only: it uses users of its own";
  for (const char* tool : {"/usr/bin/setpriv", "/usr/bin/systemd-socket-activate"})
    if (::access(tool, X_OK) != 0) GTEST_SKIP() << "needs " << tool;
  const unsigned service_ids[2] = {ZJMAIL_SCRATCH_SERVICE_UID, ZJMAIL_SCRATCH_SERVICE_UID};
  if (::getpwuid(service_ids[0]) != nullptr || ::getgrgid(service_ids[1]) != nullptr)
    GTEST_SKIP() << "the id " << service_ids[0] << " of the scratch service is taken here";
  service_uid_ = service_ids[0];
  service_gid_ = service_ids[1];
  // A mount namespace of the test's own: the scratch paths lead to its own folder.
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
  // Marks the mounts private before the bind mount is made, since otherwise it could spread to the
  // rest of the machine.
  ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  fs::create_directories(kBase);
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
  // characters.
  char scratch[] = "/tmp/zjmail-service-XXXXXX";
  ASSERT_NE(::mkdtemp(scratch), nullptr);
  scratch_ = scratch;
  ASSERT_EQ(::mount(scratch, kBase.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  base_ = kBase;
  folder_ = base_ / "folder";
  set_owner(base_, 0, 0, 0755);
  fs::create_directories(folder_);
  // Mode 0700 for the service's own uid keeps the test logins out of the files, so they can reach
  // the mail only through the socket.
  set_owner(folder_, service_uid_, service_gid_, 0700);
  fs::create_directories(base_ / "run");
  set_owner(base_ / "run", 0, 0, 0755);
  write_admin_file(std::string(kAdminPassword) + "\n");
  // Short waits, so that a test of them takes seconds, not minutes.
  write_config("signin_wait = 300ms\nsignin_wait_max = 2s\naccount_wait = 1s\n");
  const auto ids = unused_ids(2);
  ASSERT_EQ(ids.size(), 2u);
  for (int n = 0; n < 2; ++n) {
    users_.push_back({ids[n], ids[n], base_ / ("home" + std::to_string(n))});
    fs::create_directory(users_[n].home);
    set_owner(users_[n].home, ids[n], ids[n], 0700);
  }
  ASSERT_TRUE(start_service()) << service_errors();
}

// The service goes first because it works inside the mounted folder. MNT_DETACH lets the unmount
// go through even if something there is still open, and the removal then uses the real path under
// /tmp.
void ServiceFixture::TearDown() {
  stop_service();
  if (!scratch_.empty()) {
    ::umount2(base_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }
}

// Replaces the whole file, so settings left out of the text are no longer set. Owned by root with
// mode 0644, it can be read by the service but not changed by it. Tests call start_service()
// afterwards to run with it.
void ServiceFixture::write_config(const std::string& text) {
  std::ofstream(base_ / "zjmail.conf", std::ios::trunc) << text;
  set_owner(base_ / "zjmail.conf", 0, 0, 0644);
}

void ServiceFixture::write_admin_file(const std::string& text) {
  std::ofstream(base_ / "admin-password", std::ios::trunc) << text;
  set_owner(base_ / "admin-password", service_uid_, service_gid_, 0600);
}

bool ServiceFixture::start_service() {
  stop_service();
  const fs::path socket = base_ / "run" / "folder";
  std::error_code ec;
  // A socket left from the last run would make wait_until_serving() try a path nobody listens on.
  fs::remove(socket, ec);
  service_ = ::fork();
  if (service_ == 0) {
    // Opened while the child is still root. The descriptor lives on through the exec calls, so the
    // service can write its errors to a file in a folder where it may create nothing.
    const int err = ::open((base_ / "service-errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    const std::string uid = "--reuid=" + std::to_string(service_uid_);
    const std::string gid = "--regid=" + std::to_string(service_gid_);
    // The activator opens the socket and, at the first connection, becomes setpriv, which drops to
    // the scratch ids and becomes the service. Each step replaces the last in the same process, so
    // service_ stays the right pid to signal.
    const std::string listen = "--listen=" + socket.string();
    ::execl("/usr/bin/systemd-socket-activate", "systemd-socket-activate", listen.c_str(),
            "/usr/bin/setpriv", uid.c_str(), gid.c_str(), "--clear-groups", ZJMAIL_SCRATCH_SERVICE,
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return wait_until_serving(true);
}

// Starts the program directly, with no activator and no change of ids. The service has to make its
// own socket here, so its mode is left alone.
bool ServiceFixture::start_service_as_root() {
  stop_service();
  service_ = ::fork();
  if (service_ == 0) {
    const int err = ::open((base_ / "service-errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    ::execl(ZJMAIL_SCRATCH_SERVICE, ZJMAIL_SCRATCH_SERVICE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return wait_until_serving(false);
}

// The service answers once it has started (under activation the socket is there before).
bool ServiceFixture::wait_until_serving(bool open_socket) {
  const fs::path socket = base_ / "run" / "folder";
  // At most 500 rounds with pauses of 10 ms, so about five seconds plus the time the probes take.
  for (int tries = 0; tries < 500; ++tries) {
    int status = 0;
    // The process has ended before serving and is now reaped. Its pid is forgotten so that
    // stop_service() does not signal a number that may be reused.
    if (::waitpid(service_, &status, WNOHANG) == service_) {
      service_ = -1;
      return false;
    }
    // Open to every login, as the installed socket unit makes it (SocketMode=0666).
    if (fs::exists(socket) && (!open_socket || ::chmod(socket.c_str(), 0666) == 0)) {
      WireClient probe = connect_as(0);
      if (probe.fd() >= 0 && probe.greet()) return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

void ServiceFixture::stop_service() {
  // The guard matters beyond saving work: kill() with -1 would signal every process that root may
  // signal.
  if (service_ <= 0) return;
  ::kill(service_, SIGTERM);
  int status = 0;
  for (int tries = 0; tries < 500 && ::waitpid(service_, &status, WNOHANG) == 0; ++tries)
    std::this_thread::sleep_for(10ms);
  // Returns 0 only while the process is still running. If the loop above has already reaped it,
  // the call gives -1 and the forced kill is skipped.
  if (::waitpid(service_, &status, WNOHANG) == 0) {
    ADD_FAILURE() << "the service did not end on SIGTERM";
    ::kill(service_, SIGKILL);
    ::waitpid(service_, &status, 0);
  }
  service_ = -1;
}

std::string ServiceFixture::service_errors() const { return read_text(base_ / "service-errors"); }

WireClient ServiceFixture::connect_as(uid_t uid) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (base_ / "run" / "folder").c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The peer's credentials are taken when it connects: its effective ids then.
  const gid_t gid = uid == 0 ? 0 : uid;
  // The group changes first, because without root's uid the process may no longer change it. The
  // way back runs in the opposite order for the same reason.
  if (::setegid(gid) != 0 || ::seteuid(uid) != 0) ADD_FAILURE() << "cannot become " << uid;
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // Going on under the wrong ids would falsify the rest of the run, so the process ends at once.
  if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
  if (!connected) {
    ::close(fd);
    return WireClient(-1);
  }
  return WireClient(fd);
}

pid_t ServiceFixture::start_as(const Login& user, const std::vector<std::string>& args,
                               int stdin_fd) {
  std::vector<std::string> argv = {"/usr/bin/setpriv",
                                   "--reuid=" + std::to_string(user.uid),
                                   "--regid=" + std::to_string(user.gid),
                                   "--clear-groups",
                                   ZJMAIL_SCRATCH_PROGRAM,
                                   "--shared",
                                   "--trace=trace.jsonl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The output, key and trace files are named relative to the user's home, so the program must
    // not start anywhere else.
    if (::chdir(user.home.c_str()) != 0) ::_exit(127);
    const int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (stdin_fd >= 0) ::dup2(stdin_fd, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> raw;
    // The pointers lead into the strings of argv, which must stay unchanged until execv, and execv
    // needs the null at the end.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  return pid;
}

ProgramRun ServiceFixture::finish(const Login& user, pid_t pid) {
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ProgramRun run;
  // An ordinary exit gives its own code and a death by signal gives 128 plus the signal's number,
  // so SIGKILL, which is 9, shows as 137.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.error_output = read_text(user.home / "err");
  std::ifstream trace(user.home / "trace.jsonl");
  for (std::string line; std::getline(trace, line);) run.trace.push_back(Json::parse(line));
  return run;
}

ProgramRun ServiceFixture::run_as(const Login& user, const std::string& keys) {
  const fs::path keys_file = user.home / "keys";
  std::ofstream(keys_file, std::ios::trunc) << keys;
  EXPECT_EQ(::chown(keys_file.c_str(), user.uid, user.gid), 0);
  std::error_code ec;
  // Without this, a program that ends before writing its trace would be credited with the lines of
  // the run before.
  fs::remove(user.home / "trace.jsonl", ec);
  return finish(user, start_as(user, {"--keys=keys"}));
}

ProgramRun ServiceFixture::tool_as(const Login& user, const std::vector<std::string>& args,
                                   const std::string& input, std::string* out) {
  const fs::path in = user.home / "in";
  std::ofstream(in, std::ios::trunc) << input;
  // Close-on-exec applies to this descriptor but not to the copy that dup2 puts on standard input,
  // so the program inherits only the copy.
  const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const ProgramRun run = finish(user, start_as(user, args, fd));
  ::close(fd);
  if (out != nullptr) *out = read_text(user.home / "out");
  return run;
}

// Returns 0 if the user can open the file for reading, or else the errno: EACCES gives 13 on
// Linux. 255 means the child could not take on the user's ids. A child is used because setting
// real, effective and saved ids cannot be undone.
int ServiceFixture::open_as(const Login& user, const fs::path& file) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The uid goes last, since dropping it takes away the right to change the groups.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0)
      ::_exit(255);
    ::_exit(::open(file.c_str(), O_RDONLY) >= 0 ? 0 : errno);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  return WEXITSTATUS(wstatus);
}

void ServiceFixture::register_both() {
  const ProgramRun ann_registers =
      run_as(ann(), splash_key() + register_user("Ann", "ann@x.org") + exit_choice());
  // Choosing exit ends the program with status 1, so 1 is the expected result here and not a
  // failure.
  ASSERT_EQ(ann_registers.status, 1) << ann_registers.error_output << service_errors();
  ASSERT_EQ(run_as(bob(), splash_key() + register_user("Bob", "bob@x.org") + exit_choice()).status,
            1);
}

}  // namespace testing_support
